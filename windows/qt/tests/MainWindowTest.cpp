// The main window driven through its controls: start state, layout and looks, picking a lesson,
// the selector and default buttons. The regional settings are tested under a locale of their own
// (SystemLocaleTest).

#include "Clock.h"
#include "Lessons.h"
#include "MainWindowFixture.h"

#include <QComboBox>
#include <QLabel>
#include <QStatusBar>
#include <QTest>

// QtTest calls init and cleanup around each test function and each of its data rows, so a row
// starts with a newly built window and nothing typed in an earlier row carries over. A function
// ending in _data supplies the rows for the test of the same name.
class TMainWindowTest : public QObject, private TMainWindowFixture {
    Q_OBJECT

private Q_SLOTS:
    void init() { SetUp(); }
    void cleanup() { TearDown(); }

    void startState();
    void controlGeometry_data();
    void controlGeometry();
    void labelLook_data();
    void labelLook();
    void accessibleNames_data();
    void accessibleNames();

    void pickLesson_data();
    void pickLesson();
    void typingIntoSelectorStartsOnce();
    void selectorNeverInsertsTypedText();

    void enterPressesOnlyAFocusedButton();
};

void TMainWindowTest::startState() {
    QCOMPARE(Form->windowTitle(), QStringLiteral("TECLANDIA"));
    QCOMPARE(Form->size(), QSize(649, 374));
    // Equal minimum and maximum sizes pin the window to the size checked above, which is also why
    // it must offer no maximise button.
    QCOMPARE(Form->minimumSize(), Form->maximumSize());
    QVERIFY(!(Form->windowFlags() & Qt::WindowMaximizeButtonHint));
    QVERIFY(Form->windowFlags() & Qt::WindowMinimizeButtonHint);
    QVERIFY(!Form->windowIcon().isNull());
    QCOMPARE(FocusWidget(), Edit(1));

    auto* combo = Control<QComboBox>("ComboBox1");
    // No entry is current, yet the edit part shows a caption. That works because the selector is
    // editable and its text need not match an entry.
    QCOMPARE(combo->currentIndex(), -1);
    QCOMPARE(combo->currentText(), QStringLiteral("Aulas"));
    // Indexes run from 0 and labels from 1: index 0 shows "1", index 51 shows "52", and the 53rd
    // entry at index 52 is a single space.
    QCOMPARE(combo->count(), 53);
    QCOMPARE(combo->itemText(0), QStringLiteral("1"));
    QCOMPARE(combo->itemText(51), QStringLiteral("52"));
    QCOMPARE(combo->itemText(52), QStringLiteral(" "));
    QCOMPARE(combo->maxVisibleItems(), 8);
    QVERIFY(combo->isEditable());

    // ResultVisible also aborts the run if the four result labels disagree, so this line checks
    // that they are all hidden.
    QVERIFY(!ResultVisible());
    QCOMPARE(Control<QLabel>("Label2")->text(),
             QStringLiteral("CLICK NO BOTÃO AO LADO PARA ESCOLHER A AULA"));
    QCOMPARE(StatusMessage(), QString());
    QVERIFY(!Control<QLabel>("StatusPanel0")->text().isEmpty());
    QVERIFY(!Control<QStatusBar>("StatusBar1")->isSizeGripEnabled());
    for (int n = 1; n <= 5; ++n) {
        QVERIFY(Edit(n)->isEnabled());
        QVERIFY(Edit(n)->text().isEmpty());
        // QLineEdit stops at 32767 characters by default, so this fails if the form leaves the
        // limit alone.
        QVERIFY(Edit(n)->maxLength() > 100000);
    }
    // LineCounts is indexed from 0 while the fields are numbered from 1, so the count of Edit1 is
    // LineCounts[0].
    for (int n = 0; n < 5; ++n) {
        QCOMPARE(Form->Exercise().LineCounts[n], 0);
    }
    QCOMPARE(Form->Exercise().StartTime, 0.0);
    QCOMPARE(Player.Cues.size(), std::size_t{0});
}

void TMainWindowTest::controlGeometry_data() {
    QTest::addColumn<QString>("name");
    QTest::addColumn<QRect>("geometry");
    QTest::newRow("ComboBox1") << "ComboBox1" << QRect(16, 24, 60, 21);
    for (int n = 1; n <= 5; ++n) {
        const QString name = QStringLiteral("Edit%1").arg(n);
        // The fields are 26 pixels high and 32 apart, leaving gaps of 6: Edit1 starts at y = 64,
        // Edit2 at 96 and Edit5 at 64 + 32 * 4 = 192.
        QTest::newRow(qPrintable(name)) << name << QRect(88, 64 + 32 * (n - 1), 465, 26);
    }
    QTest::newRow("Button1") << "Button1" << QRect(400, 280, 97, 41);
    QTest::newRow("Button2") << "Button2" << QRect(536, 280, 97, 41);
    // The bar touches the bottom edge of the window: 349 + 25 = 374, the height startState
    // expects.
    QTest::newRow("StatusBar1") << "StatusBar1" << QRect(0, 349, 649, 25);
}

void TMainWindowTest::controlGeometry() {
    QFETCH(QString, name);
    QFETCH(QRect, geometry);
    // Without a template argument Control looks for a plain QWidget, so one lookup serves the
    // selector, the fields, the buttons and the status bar. The geometry is relative to the
    // control's parent.
    QCOMPARE(Control(name.toLatin1().constData())->geometry(), geometry);
}

void TMainWindowTest::labelLook_data() {
    QTest::addColumn<QString>("name");
    QTest::addColumn<QPoint>("topLeft");
    QTest::addColumn<QString>("family");
    QTest::addColumn<int>("pixelSize");
    QTest::addColumn<bool>("bold");
    QTest::addColumn<QColor>("colour");
    QTest::addColumn<QString>("text");
    const QColor navy(0, 0, 128), red(255, 0, 0), silver(192, 192, 192);
    QTest::newRow("Label2") << "Label2" << QPoint(96, 24) << "Arial" << 16 << false << navy
                            << "CLICK NO BOTÃO AO LADO PARA ESCOLHER A AULA";
    QTest::newRow("Label3") << "Label3" << QPoint(184, 240) << "Arial" << 16 << true << silver
                            << "www.teclandia.example";
    QTest::newRow("Label5") << "Label5" << QPoint(16, 280) << "MS Sans Serif" << 13 << false << navy
                            << "TEMPO:";
    QTest::newRow("Label1") << "Label1" << QPoint(72, 280) << "Arial" << 16 << true << red << "";
    QTest::newRow("Label4") << "Label4" << QPoint(184, 280) << "Arial" << 16 << true << red << "";
    QTest::newRow("Label8") << "Label8" << QPoint(224, 280) << "Arial" << 13 << false << navy
                            << "TOQUES POR SEGUNDO";
}

void TMainWindowTest::labelLook() {
    QFETCH(QString, name);
    QFETCH(QPoint, topLeft);
    QFETCH(QString, family);
    QFETCH(int, pixelSize);
    QFETCH(bool, bold);
    QFETCH(QColor, colour);
    QFETCH(QString, text);
    auto* label = Control<QLabel>(name.toLatin1().constData());
    QCOMPARE(label->pos(), topLeft);
    QCOMPARE(label->font().family(), family);
    // A pixel size keeps the text the same height whatever the screen's resolution. A font set in
    // points would report -1 here.
    QCOMPARE(label->font().pixelSize(), pixelSize);
    QCOMPARE(label->font().bold(), bold);
    QCOMPARE(label->palette().color(QPalette::WindowText), colour);
    // The result labels hold no text until a first result.
    QCOMPARE(label->text(), text);
    // Label5 and Label8 differ here by face: Label8 is measured, while Label5 in the other face
    // and the two empty result labels are not.
    if (family == QLatin1String("Arial") && !label->text().isEmpty()) {
        // As wide as its text in the named face: nothing inherited from the window narrows it.
        QFont reference(family);
        reference.setPixelSize(pixelSize);
        reference.setBold(bold);
        const int textWidth = QFontMetrics(reference).horizontalAdvance(label->text());
        // Up to two pixels of difference are accepted between the label and the measured text.
        QVERIFY2(qAbs(label->width() - textWidth) <= 2,
                 qPrintable(QStringLiteral("%1 vs %2").arg(label->width()).arg(textWidth)));
    }
    QCOMPARE(label->focusPolicy(), Qt::NoFocus);
    QVERIFY(label->accessibleName().isEmpty());
}

void TMainWindowTest::accessibleNames_data() {
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("accessibleName");
    for (int n = 1; n <= 5; ++n) {
        QTest::newRow(qPrintable(QStringLiteral("Edit%1").arg(n)))
            << QStringLiteral("Edit%1").arg(n) << QStringLiteral("Linha %1").arg(n);
    }
    QTest::newRow("Button1") << "Button1"
                             << "Sair";
    QTest::newRow("Button2") << "Button2"
                             << "Informações";
    QTest::newRow("ComboBox1") << "ComboBox1"
                               << "Seletor de aulas";
}

void TMainWindowTest::accessibleNames() {
    QFETCH(QString, name);
    QFETCH(QString, accessibleName);
    QCOMPARE(Control(name.toLatin1().constData())->accessibleName(), accessibleName);
}

void TMainWindowTest::pickLesson_data() {
    QTest::addColumn<int>("index");
    QTest::newRow("first") << 0;
    QTest::newRow("seventh") << 6;
    QTest::newRow("last lesson") << 51;
    QTest::newRow("blank entry") << 52;
}

void TMainWindowTest::pickLesson() {
    QFETCH(int, index);
    // A message left from before shows which entries replace it: an entry with a lesson puts its
    // hint there, and one without leaves this text standing.
    Form->SetStatusMessage("mensagem anterior");
    // Gives the first field something to lose, so that finding it empty after the pick proves the
    // pick cleared it.
    QTest::keyClicks(Edit(1), "abc");
    TFakeClock::Set(11, 30, 0);
    // Reset after the typing, so that the single read expected below belongs to the pick alone. A
    // second read could give the exercise a start time that differs from another value taken for
    // the same pick.
    TFakeClock::Reads = 0;
    for (int n = 1; n <= 5; ++n) {
        QCOMPARE(Edit(n)->accessibleDescription(), QString());
    }

    PickEntry(index);

    const TLesson* lesson = LessonForEntry(index);
    QCOMPARE(TFakeClock::Reads, 1);
    QCOMPARE(Form->Exercise().StartTime, TimeOfDayAt(11, 30, 0, 0));
    QCOMPARE(FocusWidget(), Edit(1));
    QVERIFY(Edit(1)->text().isEmpty());
    QCOMPARE(Control<QComboBox>("ComboBox1")->currentIndex(), index);
    if (lesson) {
        QCOMPARE(Control<QLabel>("Label2")->text(), FromUtf8(lesson->Line));
        QCOMPARE(StatusMessage(), FromUtf8(lesson->Hint));
    } else {
        // With no lesson the prompt is cleared, but the status message is not touched.
        QCOMPARE(Control<QLabel>("Label2")->text(), QString());
        QCOMPARE(StatusMessage(), QStringLiteral("mensagem anterior"));
    }
    // A screen reader reads the line to copy after a field's name.
    for (int n = 1; n <= 5; ++n) {
        QCOMPARE(Edit(n)->accessibleDescription(), Control<QLabel>("Label2")->text());
    }
    // The label follows its text and keeps its place.
    auto* label = Control<QLabel>("Label2");
    QCOMPARE(label->pos(), QPoint(96, 24));
    // The label must be resized whenever its text changes. Left at its old width, it would cut off
    // a longer line.
    QCOMPARE(label->size(), label->sizeHint());
}

// A key typed into the selector counts as a change of lesson and sends the focus to the first
// field, so the next key lands there. If the selector kept the focus, the second key would change
// it again and restart the clock.
void TMainWindowTest::typingIntoSelectorStartsOnce() {
    auto* combo = Control<QComboBox>("ComboBox1");
    ClickInto(combo->lineEdit());
    QCOMPARE(FocusWidget(), combo);
    TFakeClock::Reads = 0;
    // With the caption selected, the key replaces it. Otherwise "7" would be added to the existing
    // text and the comparison below would fail.
    combo->lineEdit()->selectAll();

    QTest::keyClick(FocusWidget(), '7');
    // One change, with the entry the selector reports (none yet), and the focus moves on.
    QCOMPARE(TFakeClock::Reads, 1);
    QCOMPARE(combo->currentText(), QStringLiteral("7"));
    QCOMPARE(Control<QLabel>("Label2")->text(), QString());
    QCOMPARE(FocusWidget(), Edit(1));

    QTest::keyClick(FocusWidget(), '3');
    QCOMPARE(Edit(1)->text(), QStringLiteral("3"));
    // Still one read: the "3" went into the field and did not start the exercise a second time.
    QCOMPARE(TFakeClock::Reads, 1);
    QCOMPARE(combo->count(), 53);
}

// An editable QComboBox by default adds typed text as a new entry when Return is pressed. Such an
// entry would have an index past the lessons, so the count must stay at 53.
void TMainWindowTest::selectorNeverInsertsTypedText() {
    auto* combo = Control<QComboBox>("ComboBox1");
    PickEntry(2);
    combo->setFocus();
    combo->lineEdit()->setText(QStringLiteral("99"));
    // The key goes to the selector itself and not to FocusWidget(), since a change of its text can
    // move the focus away.
    QTest::keyClick(combo, Qt::Key_Return);
    QCOMPARE(combo->count(), 53);
    QCOMPARE(combo->findText(QStringLiteral("99")), -1);
}

// Return in a typing field must leave the window open, while the same key on Button1, one Tab
// further on, closes it. The first half matters because typists press Return at the end of a line.
void TMainWindowTest::enterPressesOnlyAFocusedButton() {
    QTest::keyClick(Edit(1), Qt::Key_Return);
    QVERIFY(Form->isVisible());
    QTest::keyClick(Edit(1), Qt::Key_Tab);
    QCOMPARE(FocusWidget(), Control("Button1"));
    QTest::keyClick(FocusWidget(), Qt::Key_Return);
    QTRY_VERIFY(!Form->isVisible());
}

QTEST_MAIN(TMainWindowTest)
#include "MainWindowTest.moc"
