// The typing fields: tab order, which keys count and what they insert, composed accents, paste,
// and lengths counted in characters.

#include "MainWindowFixture.h"

#include <QApplication>
#include <QClipboard>
#include <QInputMethodEvent>
#include <QTest>

class TTypingFieldTest : public QObject, private TMainWindowFixture {
    Q_OBJECT

private Q_SLOTS:
    void init() { SetUp(); }
    void cleanup() { TearDown(); }

    void tabOrder();
    void tabOrderWithAllLinesLocked();
    void tabAfterLastLineLocked();

    void keysInField_data();
    void keysInField();
    void composedAccentCountsOnce();
    void pasteOfHundredCharacters();
    void lineLengthCountsCharacters_data();
    void lineLengthCountsCharacters();
};

void TTypingFieldTest::tabOrder() {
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
    Control("ComboBox1")->setFocus();
    QTest::keyClick(FocusWidget(), Qt::Key_Tab);
    QCOMPARE(FocusWidget(), Edit(3));
    QCOMPARE(Edit(3)->selectedText(), QStringLiteral("abc"));
}

void TTypingFieldTest::tabOrderWithAllLinesLocked() {
    Control("Button1")->setFocus();
    for (int n = 1; n <= 5; ++n) {
        Form->SetLineEnabled(n, false);
    }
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
    Edit(5)->setText(QString(54, QLatin1Char('z')));
    TFakeClock::Set(9, 1, 0);
    TypeKey('x');
    QCOMPARE(FocusWidget(), Form.get());
    QTest::keyClick(FocusWidget(), Qt::Key_Tab);
    QCOMPARE(FocusWidget(), Control("Button1"));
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
    QTest::newRow("backspace") << int(Qt::Key_Backspace) << none << "\b" << true << "acd";
    QTest::newRow("enter") << int(Qt::Key_Return) << none << "\r" << true << "abcd";
    QTest::newRow("escape") << int(Qt::Key_Escape) << none << "\x1b" << true << "abcd";
    QTest::newRow("ctrl+a as letter")
        << int(Qt::Key_A) << int(Qt::ControlModifier) << "a" << true << "abcd";
    QTest::newRow("ctrl+b as control character")
        << int(Qt::Key_B) << int(Qt::ControlModifier) << "\x02" << true << "abcd";
    QTest::newRow("alt+a") << int(Qt::Key_A) << int(Qt::AltModifier) << "a" << false << "abcd";
    QTest::newRow("meta+a") << int(Qt::Key_A) << int(Qt::MetaModifier) << "a" << false << "abcd";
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
    Player.Paths.clear();

    QTest::sendKeyEvent(QTest::Press, field, Qt::Key(key), text, Qt::KeyboardModifiers(modifiers));
    QTest::sendKeyEvent(QTest::Release, field, Qt::Key(key), text,
                        Qt::KeyboardModifiers(modifiers));

    QCOMPARE(Player.Count(scType), counts ? 1 : 0);
    QCOMPARE(Form->Exercise().LineCounts[1], counts ? 4 : 0);
    QCOMPARE(field->text(), after);
    QVERIFY(Form->isVisible());
}

void TTypingFieldTest::composedAccentCountsOnce() {
    QLineEdit* field = Edit(1);
    QInputMethodEvent accent(QStringLiteral("´"), {});
    QApplication::sendEvent(field, &accent);
    QCOMPARE(Player.Count(scType), 0);

    QInputMethodEvent composed;
    composed.setCommitString(QStringLiteral("é"));
    QApplication::sendEvent(field, &composed);
    QCOMPARE(Player.Count(scType), 1);
    QCOMPARE(field->text(), QStringLiteral("é"));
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
    QCOMPARE(Player.Count(scType), 1);
    QCOMPARE(Form->Exercise().LineCounts[0], 0);
    QCOMPARE(Edit(1)->text().size(), 100);
    QVERIFY(Edit(1)->isEnabled());

    TypeKey('x');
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
    QTest::newRow("emoji") << "😀" << 1;
    QTest::newRow("mixed") << "a😀b👍" << 4;
}

void TTypingFieldTest::lineLengthCountsCharacters() {
    QFETCH(QString, text);
    QFETCH(int, length);
    Edit(4)->setText(text);
    QCOMPARE(Form->LineLength(4), length);
}

QTEST_MAIN(TTypingFieldTest)
#include "TypingFieldTest.moc"
