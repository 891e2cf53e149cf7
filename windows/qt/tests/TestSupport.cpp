/*
 * Replaces sound, the clock and the closing of error boxes with versions a test can steer and read
 * back, and sends keys to the focused widget. The clock's state is static and outlives a test, so
 * it must be set afresh. Boxes are found by a 5 ms timer, which fires only while an event loop
 * runs, including the one a modal box starts.
 */
#include "TestSupport.h"

#include "Clock.h"

#include <QApplication>
#include <QTest>
#include <algorithm>

void TRecordingPlayer::Play(TSoundCue cue) noexcept {
    // Recorded before the callback runs, so OnPlay already finds this cue in the list.
    Cues.push_back(cue);
    if (OnPlay) {
        OnPlay(cue);
    }
}

int TRecordingPlayer::Count(TSoundCue cue) const {
    return static_cast<int>(std::count(Cues.begin(), Cues.end(), cue));
}

QStringList TRecordingPlayer::Names() const {
    QStringList names;
    for (const TSoundCue cue : Cues) {
        const std::string_view name = CueFileName(cue);
        names << QString::fromUtf8(name.data(), static_cast<qsizetype>(name.size()));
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
    // The focus is looked up again for each key, so a run of keys follows the cursor when a full
    // line hands it on.
    for (int i = 0; i < count; ++i) {
        if (!TypeKey(c, where)) {
            return;
        }
    }
}
