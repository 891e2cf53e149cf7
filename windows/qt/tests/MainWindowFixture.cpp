/*
 * Puts the main window into a known state before a test, takes it down afterwards, and supplies
 * the user gestures the tests share. SetUp installs the recording player and the fake clock before
 * it builds the form, and TearDown destroys the form before it clears both hooks, so the form
 * lives wholly within theirs. A box that a test caused but did not take makes TearDown fail.
 */
#include "MainWindowFixture.h"

#include "Clock.h"
#include "RegionalSettings.h"

#include <QAbstractItemView>
#include <QComboBox>
#include <QLabel>
#include <QTest>

void TMainWindowFixture::SetUp() {
    Player = {};
    SetSoundPlayer(&Player);
    Boxes = std::make_unique<TBoxCloser>();
    // Half a minute past the hour, so that leaving line 5 before any lesson gives a result.
    TFakeClock::Set(10, 0, 30);
    TFakeClock::Reads = 0;
    SetTimeOfDaySource(&TFakeClock::Read);
    Form = std::make_unique<TForm1>();
    // Must follow the constructor, which loads the separators from the system locale and would
    // overwrite these.
    SetRegionalSeparators(".", ":");
    Form->ShowCentred();
    QVERIFY(QTest::qWaitForWindowActive(Form.get()));
}

void TMainWindowFixture::TearDown() {
    if (!Boxes) {
        return; // SetUp never ran
    }
    const QList<TBoxCloser::TShown> unexpected = TakeBoxes();
    Form.reset();
    Boxes.reset();
    SetTimeOfDaySource(nullptr);
    SetSoundPlayer(nullptr);
    // Checked last, because a failing QVERIFY2 returns at once and would skip the cleanup above.
    QVERIFY2(unexpected.isEmpty(), qPrintable(unexpected.value(0).Text));
}

QString TMainWindowFixture::StatusMessage() const {
    return Control<QLabel>("StatusPanel1")->text();
}

bool TMainWindowFixture::ResultVisible() const {
    const bool shown = Control<QLabel>("Label1")->isVisible();
    for (const char* name : {"Label5", "Label8", "Label4"}) {
        if (Control<QLabel>(name)->isVisible() != shown) {
            qFatal("result labels out of step");
        }
    }
    return shown;
}

void TMainWindowFixture::PickEntry(int index) {
    auto* combo = Control<QComboBox>("ComboBox1");
    combo->showPopup();
    QAbstractItemView* view = combo->view();
    QTRY_VERIFY(view->isVisible());
    const QModelIndex item = combo->model()->index(index, 0);
    // The list shows a few entries at a time, so a far one must be scrolled into the viewport
    // before its rectangle can be clicked.
    view->scrollTo(item);
    const QPoint centre = view->visualRect(item).center();
    QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, centre);
    QTRY_VERIFY(!view->isVisible());
}

void TMainWindowFixture::ClickInto(QWidget* widget) {
    QTest::mouseClick(widget, Qt::LeftButton, {},
                      QPoint(widget->width() / 2, widget->height() / 2));
}

void TMainWindowFixture::ActivateAnotherWindowAndBack() {
    QWidget other;
    other.resize(100, 100);
    other.show();
    other.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&other));
    Form->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(Form.get()));
}

void TMainWindowFixture::StartLessonAt(int index, int h, int m, int s, int ms) {
    // The clock is set first because the pick reads it as the start time.
    TFakeClock::Set(h, m, s, ms);
    PickEntry(index);
    QCOMPARE(FocusWidget(), Edit(1));
}
