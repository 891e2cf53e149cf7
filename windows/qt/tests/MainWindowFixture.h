#pragma once

// The main window as every window test starts it: shown and active, a fake clock at 10:00:30, a
// recording sound player, and every error box closed at once and recorded.

#include "TestSupport.h"
#include "teclandiaU.h"

#include <QLatin1String>
#include <QLineEdit>
#include <QList>
#include <QString>
#include <memory>
#include <string_view>
#include <utility>

inline QString FromUtf8(std::string_view text) {
    return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

class TMainWindowFixture {
protected:
    // From a test's init() and cleanup(); both fail the test through QtTest.
    void SetUp();
    void TearDown();

    template <typename T = QWidget> T* Control(const char* name) const {
        T* control = Form->findChild<T*>(QLatin1String(name));
        if (!control) {
            qFatal("no control %s", name);
        }
        return control;
    }
    QLineEdit* Edit(int n) const {
        return Control<QLineEdit>(QStringLiteral("Edit%1").arg(n).toLatin1().constData());
    }
    QString StatusMessage() const;
    bool ResultVisible() const;
    // A pick as the user makes it: open the list and click the entry.
    void PickEntry(int index);
    void ClickInto(QWidget* widget);
    // The user switches to another window and back; the focus returns to the main window.
    void ActivateAnotherWindowAndBack();
    void StartLessonAt(int index, int h, int m, int s, int ms = 0);

    std::unique_ptr<TForm1> Form;
    TRecordingPlayer Player;
    // Every error box is closed at once and recorded; a test takes the ones it expects.
    std::unique_ptr<TBoxCloser> Boxes;
    QList<TBoxCloser::TShown> TakeBoxes() { return std::exchange(Boxes->Shown, {}); }
};
