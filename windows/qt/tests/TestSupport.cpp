#include "TestSupport.h"

#include "Clock.h"

#include <QApplication>
#include <QTest>

void TRecordingPlayer::Play(const std::string& path) noexcept {
    Paths.push_back(path);
    if (OnPlay) {
        OnPlay(path);
    }
}

int TRecordingPlayer::Count(TSoundCue cue) const {
    const std::string wanted = CuePath(cue);
    int count = 0;
    for (const std::string& path : Paths) {
        count += path == wanted ? 1 : 0;
    }
    return count;
}

QStringList TRecordingPlayer::Names() const {
    QStringList names;
    for (const std::string& path : Paths) {
        names << QString::fromStdString(path)
                     .section(QLatin1Char('/'), -1)
                     .section(QLatin1Char('\\'), -1);
    }
    return names;
}

double TFakeClock::Now = 0.0;
int TFakeClock::Reads = 0;

double TFakeClock::Read() {
    ++Reads;
    return Now;
}

void TFakeClock::Set(int hours, int minutes, int seconds, int milliseconds) {
    Now = TimeOfDayAt(hours, minutes, seconds, milliseconds);
}

TBoxCloser::TBoxCloser() {
    QObject::connect(&Timer, &QTimer::timeout, &Timer, [this] { Poll(); });
    Timer.start(5);
}

void TBoxCloser::Poll() {
    auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
    if (!box || !box->isVisible()) {
        return;
    }
    Shown.append({box->windowTitle(), box->text(), box->icon()});
    box->done(QMessageBox::Ok);
}

QWidget* FocusWidget() {
    return QApplication::focusWidget();
}

bool TypeKey(char c, std::source_location where) {
    QWidget* target = QApplication::focusWidget();
    if (!target) {
        QTest::qFail(
            qPrintable(
                QStringLiteral("key '%1' typed while nothing has the focus").arg(QLatin1Char(c))),
            where.file_name(), static_cast<int>(where.line()));
        return false;
    }
    QTest::keyClick(target, c);
    return true;
}

void TypeKeys(int count, char c, std::source_location where) {
    for (int i = 0; i < count; ++i) {
        if (!TypeKey(c, where)) {
            return;
        }
    }
}
