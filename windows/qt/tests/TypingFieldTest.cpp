// The typing fields: tab order, the selection on entering a field and on coming back to it, which
// keys count and what they insert, composed accents, paste, and lengths counted in characters.

#include "MainWindowFixture.h"
#include "Unit2.h"

#include <QApplication>
#include <QClipboard>
#include <QInputMethodEvent>
#include <QPushButton>
#include <QTest>

// Typing is checked through two results: the cue the player records and the exercise's LineCounts,
// which start at index 0 for Edit1. A counted key stores the length the field had before that key
// changed it, so the count lags one key behind the text. Several numbers below follow from this.
class TTypingFieldTest : public QObject, private TMainWindowFixture {
    Q_OBJECT

private Q_SLOTS:
    void init() { SetUp(); }
    void cleanup() { TearDown(); }

    void tabOrder();
    void tabOrderWithAllLinesLocked();
    void tabAfterLastLineLocked();
    void enteringSelectsWholeText_data();
    void enteringSelectsWholeText();
    void comingBackKeepsTextAndCaret_data();
    void comingBackKeepsTextAndCaret();

    void keysInField_data();
    void keysInField();
    void composedAccentCountsOnce();
    void pasteOfHundredCharacters();
    void lineLengthCountsCharacters_data();
    void lineLengthCountsCharacters();
};

void TTypingFieldTest::tabOrder() {
    // The stops do not follow the numbers of the fields. The list starts after Edit1 and ends on
    // it, so eight Tabs go once round the whole ring.
    const QStringList forward{"Button1", "Edit2", "ComboBox1", "Edit3",
                              "Edit4",   "Edit5", "Button2",   "Edit1"};
    QCOMPARE(FocusWidget(), Edit(1));
    for (const QString& name : forward) {
        QTest::keyClick(FocusWidget(), Qt::Key_Tab);
        QCOMPARE(FocusWidget()->objectName(), name);
    }
    QTest::keyClick(FocusWidget(), Qt::Key_Backtab, Qt::ShiftModifier);
    QCOMPARE(FocusWidget()->objectName(), QStringLiteral("Button2"));
    // Entering a field by Tab selects its whole text.
    Edit(3)->setText(QStringLiteral("abc"));
    // ComboBox1 is the stop just before Edit3, so one Tab enters the field.
    Control("ComboBox1")->setFocus();
    QTest::keyClick(FocusWidget(), Qt::Key_Tab);
    QCOMPARE(FocusWidget(), Edit(3));
    QCOMPARE(Edit(3)->selectedText(), QStringLiteral("abc"));
}

void TTypingFieldTest::tabOrderWithAllLinesLocked() {
    // The focus leaves Edit1 before the fields are disabled, since disabling a focused widget
    // makes Qt move the focus by itself and the cycle would start from an unknown place.
    Control("Button1")->setFocus();
    for (int n = 1; n <= 5; ++n) {
        Form->SetLineEnabled(n, false);
    }
    // Disabled fields drop out of the ring and the other three stops keep their order. The fourth
    // Tab shows that it closes.
    const QStringList cycle{"ComboBox1", "Button2", "Button1", "ComboBox1"};
    for (const QString& name : cycle) {
        QTest::keyClick(FocusWidget(), Qt::Key_Tab);
        QCOMPARE(FocusWidget()->objectName(), name);
    }
}

void TTypingFieldTest::tabAfterLastLineLocked() {
    StartLessonAt(0, 9, 0, 0);
    Form->SetLineEnabled(1, false);
    ClickInto(Edit(5));
    // The field already holds 54 characters, so the key typed below is the 55th and completes the
    // line.
    Edit(5)->setText(QString(54, QLatin1Char('z')));
    TFakeClock::Set(9, 1, 0);
    TypeKey('x');
    QCOMPARE(FocusWidget(), Form.get());
    QTest::keyClick(FocusWidget(), Qt::Key_Tab);
    // Edit1 is locked, so the first stop that can take the focus is Button1.
    QCOMPARE(FocusWidget(), Control("Button1"));
}

namespace {

// The ways the focus reaches a typing field other than by a click on it.
enum TWay {
    wyTab,
    wyShiftTab,
    wyFocusLine,
    wyFirstAfterFailedFocusLine,
    // These three ways are for comingBackKeepsTextAndCaret, where the caret and any selection must
    // survive. The four above must select the whole text.
    wyWindowActivatedAgain,
    wyErrorBoxClosed,
    wyInfoWindowClosed,
};

const QString FieldText = QStringLiteral("abcdef");

} // namespace

void TTypingFieldTest::enteringSelectsWholeText_data() {
    QTest::addColumn<int>("way");
    // The ways travel as plain int because the enum is not registered as a type for a QtTest
    // column.
    QTest::newRow("Tab") << int(wyTab);
    QTest::newRow("Shift+Tab") << int(wyShiftTab);
    QTest::newRow("FocusLine") << int(wyFocusLine);
    QTest::newRow("first control after FocusLine fails") << int(wyFirstAfterFailedFocusLine);
}

// The field is given text and a caret at position 2 with nothing selected before the focus
// arrives, so a full selection at the end can come only from entering it.
void TTypingFieldTest::enteringSelectsWholeText() {
    QFETCH(int, way);
    QLineEdit* field = nullptr;
    switch (way) {
    case wyTab:
        field = Edit(2);
        // Button1 comes directly before Edit2 in the tab order, and ComboBox1, used for Shift+Tab,
        // directly after it.
        Control("Button1")->setFocus();
        field->setText(FieldText);
        field->setCursorPosition(2);
        QTest::keyClick(FocusWidget(), Qt::Key_Tab);
        break;
    case wyShiftTab:
        field = Edit(2);
        Control("ComboBox1")->setFocus();
        field->setText(FieldText);
        field->setCursorPosition(2);
        QTest::keyClick(FocusWidget(), Qt::Key_Backtab, Qt::ShiftModifier);
        break;
    case wyFocusLine:
        // Line 1 full: the exercise hands the cursor on to line 2.
        field = Edit(2);
        field->setText(FieldText);
        field->setCursorPosition(2);
        ClickInto(Edit(1));
        // It takes 55 keys to complete the line: the 55th finds 54 characters already there, and
        // that is the length which is checked.
        TypeKeys(55);
        break;
    case wyFirstAfterFailedFocusLine:
        // Line 3 full before line 2: line 2's last key cannot hand the cursor on, and once the
        // box is closed the focus goes to line 1, the first control in tab order.
        field = Edit(1);
        field->setText(FieldText);
        field->setCursorPosition(2);
        ClickInto(Edit(3));
        TypeKeys(55);
        ClickInto(Edit(2));
        TypeKeys(55);
        // Taking the box proves that the hand-over failed once, and it keeps TearDown from
        // reporting the box as unexpected.
        QCOMPARE(TakeBoxes().size(), 1);
        break;
    }
    QTRY_COMPARE(FocusWidget(), field);
    QCOMPARE(field->text(), FieldText);
    QCOMPARE(field->selectedText(), FieldText);
}

void TTypingFieldTest::comingBackKeepsTextAndCaret_data() {
    QTest::addColumn<int>("way");
    QTest::addColumn<int>("selectionStart"); // -1: none, only the caret
    QTest::addColumn<int>("caret");
    QTest::newRow("window activated again") << int(wyWindowActivatedAgain) << -1 << 2;
    // The anchor is at 1 and the caret at 4, so "bcd" is selected.
    QTest::newRow("window activated again, part selected") << int(wyWindowActivatedAgain) << 1 << 4;
    // The click into line 3 left the caret after the text; the box closes on top of it.
    QTest::newRow("error box closed") << int(wyErrorBoxClosed) << -1 << 6;
    QTest::newRow("information window closed") << int(wyInfoWindowClosed) << -1 << 2;
}

void TTypingFieldTest::comingBackKeepsTextAndCaret() {
    QFETCH(int, way);
    QFETCH(int, selectionStart);
    QFETCH(int, caret);
    QLineEdit* field = Edit(3);
    // The text goes in first because setText moves the caret to the end and drops any selection.
    const auto placeCaret = [&] {
        field->setText(FieldText);
        if (selectionStart < 0) {
            field->setCursorPosition(caret);
        } else {
            // setSelection takes a length, not an end: a start of 1 and a caret at 4 give 3
            // characters, with the caret after the last of them.
            field->setSelection(selectionStart, caret - selectionStart);
        }
    };
    QWidget* focusAfter = field;
    switch (way) {
    case wyWindowActivatedAgain: {
        ClickInto(field);
        placeCaret();
        ActivateAnotherWindowAndBack();
        // A failed check inside the helper returns from the helper alone, so the failure has to be
        // looked for here before going on.
        if (QTest::currentTestFailed()) {
            return;
        }
        break;
    }
    case wyErrorBoxClosed:
        // Leaving line 5 within the lesson's first second fails; the click had already put the
        // focus into line 3.
        StartLessonAt(0, 10, 0, 0);
        ClickInto(Edit(5));
        field->setText(FieldText);
        // The click hits the middle of a field 465 pixels wide, well past six letters, so the
        // caret lands after the "f" at position 6.
        ClickInto(field);
        QCOMPARE(TakeBoxes().size(), 1);
        break;
    case wyInfoWindowClosed: {
        TForm2 form2;
        Form->SetInfoWindow(&form2);
        ClickInto(field);
        placeCaret();
        // Queued before the click, so that it can run in an event loop started while the
        // information window is open. With form2 as its context, the call is dropped if form2 is
        // destroyed first.
        QTimer::singleShot(0, &form2, [&] {
            QTRY_VERIFY(form2.isVisible());
            form2.reject();
        });
        QTest::mouseClick(Control<QPushButton>("Button2"), Qt::LeftButton);
        // form2 ends with this block, so the form must let go of its pointer first.
        Form->SetInfoWindow(nullptr);
        focusAfter = Control("Button2");
        break;
    }
    }
    QTRY_COMPARE(FocusWidget(), focusAfter);
    QCOMPARE(field->text(), FieldText);
    QCOMPARE(field->cursorPosition(), caret);
    // QLineEdit reports -1 when nothing is selected, which is the value the rows use for a bare
    // caret.
    QCOMPARE(field->selectionStart(), selectionStart);
}

void TTypingFieldTest::keysInField_data() {
    QTest::addColumn<int>("key");
    QTest::addColumn<int>("modifiers");
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("counts");
    QTest::addColumn<QString>("after");

    const int none = Qt::NoModifier;
    // The field holds "abcd" with the caret after "b".
    QTest::newRow("letter") << int(Qt::Key_X) << none << "x" << true << "abxcd";
    QTest::newRow("space") << int(Qt::Key_Space) << none << " " << true << "ab cd";
    QTest::newRow("AltGr character")
        << int(Qt::Key_E) << int(Qt::GroupSwitchModifier) << "€" << true << "ab€cd";
    // Backspace carries a control character as its text and counts like a letter, although it
    // shortens the line.
    QTest::newRow("backspace") << int(Qt::Key_Backspace) << none << "\b" << true << "acd";
    QTest::newRow("enter") << int(Qt::Key_Return) << none << "\r" << true << "abcd";
    QTest::newRow("escape") << int(Qt::Key_Escape) << none << "\x1b" << true << "abcd";
    // Ctrl with a letter counts but inserts nothing. With Alt or Meta, in the rows further down,
    // the same letter does not count at all.
    QTest::newRow("ctrl+a as letter")
        << int(Qt::Key_A) << int(Qt::ControlModifier) << "a" << true << "abcd";
    QTest::newRow("ctrl+b as control character")
        << int(Qt::Key_B) << int(Qt::ControlModifier) << "\x02" << true << "abcd";
    QTest::newRow("alt+a") << int(Qt::Key_A) << int(Qt::AltModifier) << "a" << false << "abcd";
    QTest::newRow("meta+a") << int(Qt::Key_A) << int(Qt::MetaModifier) << "a" << false << "abcd";
    // Delete also carries a text and removes the "c", yet it must not count. The keys after it
    // carry no text.
    QTest::newRow("delete") << int(Qt::Key_Delete) << none << "\x7f" << false << "abd";
    QTest::newRow("left") << int(Qt::Key_Left) << none << "" << false << "abcd";
    QTest::newRow("right") << int(Qt::Key_Right) << none << "" << false << "abcd";
    QTest::newRow("home") << int(Qt::Key_Home) << none << "" << false << "abcd";
    QTest::newRow("end") << int(Qt::Key_End) << none << "" << false << "abcd";
    QTest::newRow("insert") << int(Qt::Key_Insert) << none << "" << false << "abcd";
    QTest::newRow("F2") << int(Qt::Key_F2) << none << "" << false << "abcd";
    QTest::newRow("shift alone") << int(Qt::Key_Shift) << int(Qt::ShiftModifier) << "" << false
                                 << "abcd";
}

void TTypingFieldTest::keysInField() {
    QFETCH(int, key);
    QFETCH(int, modifiers);
    QFETCH(QString, text);
    QFETCH(bool, counts);
    QFETCH(QString, after);
    QLineEdit* field = Edit(2);
    ClickInto(field);
    field->setText(QStringLiteral("abcd"));
    field->setCursorPosition(2);
    // Drops cues from before, so that the count below belongs to the one key under test.
    Player.Cues.clear();

    // The event is sent with the row's own text. keyClick would derive a text from the key and
    // could not produce rows such as Ctrl+A arriving as "a".
    QTest::sendKeyEvent(QTest::Press, field, Qt::Key(key), text, Qt::KeyboardModifiers(modifiers));
    QTest::sendKeyEvent(QTest::Release, field, Qt::Key(key), text,
                        Qt::KeyboardModifiers(modifiers));

    QCOMPARE(Player.Count(scType), counts ? 1 : 0);
    QCOMPARE(Form->Exercise().LineCounts[1], counts ? 4 : 0);
    QCOMPARE(field->text(), after);
    // Return and Escape are among the rows, and neither may close the window.
    QVERIFY(Form->isVisible());
}

void TTypingFieldTest::composedAccentCountsOnce() {
    QLineEdit* field = Edit(1);
    // An accent still waiting for its letter is preedit text: it is displayed but not yet part of
    // the field, so no key is counted.
    QInputMethodEvent accent(QStringLiteral("´"), {});
    QApplication::sendEvent(field, &accent);
    QCOMPARE(Player.Count(scType), 0);

    QInputMethodEvent composed;
    composed.setCommitString(QStringLiteral("é"));
    QApplication::sendEvent(field, &composed);
    QCOMPARE(Player.Count(scType), 1);
    QCOMPARE(field->text(), QStringLiteral("é"));
    // The field was empty when "é" arrived, so the count is still 0. The "ç" that follows finds
    // one character and makes it 1.
    QCOMPARE(Form->Exercise().LineCounts[0], 0);

    QInputMethodEvent next;
    next.setCommitString(QStringLiteral("ç"));
    QApplication::sendEvent(field, &next);
    QCOMPARE(Player.Count(scType), 2);
    QCOMPARE(Form->Exercise().LineCounts[0], 1);
}

void TTypingFieldTest::pasteOfHundredCharacters() {
    QApplication::clipboard()->setText(QString(100, QLatin1Char('p')));
    QTest::keyClick(Edit(1), Qt::Key_V, Qt::ControlModifier);
    // The paste counts as one key. The length taken before it is 0, so the line stays open
    // although it now holds 100 characters.
    QCOMPARE(Player.Count(scType), 1);
    QCOMPARE(Form->Exercise().LineCounts[0], 0);
    QCOMPARE(Edit(1)->text().size(), 100);
    QVERIFY(Edit(1)->isEnabled());

    TypeKey('x');
    // The next key finds 100 characters and locks the line. Its own character still goes in, which
    // makes 101.
    QCOMPARE(Form->Exercise().LineCounts[0], 100);
    QVERIFY(!Edit(1)->isEnabled());
    QCOMPARE(Edit(1)->text().size(), 101);
    QCOMPARE(FocusWidget(), Edit(2));
}

void TTypingFieldTest::lineLengthCountsCharacters_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("length");
    QTest::newRow("empty") << "" << 0;
    QTest::newRow("ascii") << "abc" << 3;
    QTest::newRow("accents") << "ação" << 4;
    // The emoji takes two UTF-16 units in a QString but is one character. In the next row size()
    // would give 6 where the length must be 4.
    QTest::newRow("emoji") << "😀" << 1;
    QTest::newRow("mixed") << "a😀b👍" << 4;
}

void TTypingFieldTest::lineLengthCountsCharacters() {
    QFETCH(QString, text);
    QFETCH(int, length);
    // The text is set without any key, so LineLength must measure the field itself and not a
    // stored count.
    Edit(4)->setText(text);
    QCOMPARE(Form->LineLength(4), length);
}

QTEST_MAIN(TTypingFieldTest)
#include "TypingFieldTest.moc"
