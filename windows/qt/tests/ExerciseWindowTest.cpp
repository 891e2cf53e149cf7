// An exercise through the window: a whole lesson typed to its result, the lock of the last line,
// the error box of both failures and where the focus goes after it, and when leaving line 5 counts.

#include "Lessons.h"
#include "MainWindowFixture.h"

#include <QComboBox>
#include <QContextMenuEvent>
#include <QLabel>
#include <QLineEdit>
#include <QTest>
#include <array>

class TExerciseWindowTest : public QObject, private TMainWindowFixture {
    Q_OBJECT

private Q_SLOTS:
    void init() { SetUp(); }
    void cleanup() { TearDown(); }

    void wholeExercise();
    void lockOfLastLineRunsFinishFirst();
    void fillingLine2BeforeLine1ShowsFocusError();
    void finishWithinFirstSecond_data();
    void finishWithinFirstSecond();
    void errorInNestedFinishKeepsTheCharacter();

    void edit5ExitReasons_data();
    void edit5ExitReasons();
    void edit5ExitOnTabAndClickNotOnWindowSwitch();
};

void TExerciseWindowTest::wholeExercise() {
    StartLessonAt(6, 10, 0, 0);
    Player.Cues.clear();
    for (int n = 1; n <= 5; ++n) {
        QCOMPARE(FocusWidget(), Edit(n));
        if (n == 5) {
            TypeKeys(54);
            TFakeClock::Set(10, 1, 37); // 270 keys in 97 s
            TypeKey('x');
        } else {
            TypeKeys(55);
        }
        QVERIFY(!Edit(n)->isEnabled());
        QCOMPARE(Edit(n)->text().size(), 55);
        QCOMPARE(Form->Exercise().LineCounts[n - 1], 54);
    }
    // Nothing holds the focus but the window itself.
    QCOMPARE(FocusWidget(), Form.get());
    QVERIFY(ResultVisible());
    QCOMPARE(Control<QLabel>("Label1")->text(), QStringLiteral("01:37"));
    QCOMPARE(Control<QLabel>("Label4")->text(), QStringLiteral("2.78"));
    QCOMPARE(StatusMessage(), QStringLiteral("Bom. Mas pode ser melhor,continue praticando"));
    const QStringList cues = Player.Names();
    QCOMPARE(cues.size(), 276);
    QCOMPARE(cues.count(QStringLiteral("TYPE.wav")), 275);
    QCOMPARE(cues.last(), QStringLiteral("ALERT.wav"));
    // Further typing reaches no field: a click into the locked line 5 leaves the focus with the
    // window, and neither what is typed then nor a key sent to line 5 itself gets in.
    ClickInto(Edit(5));
    QCOMPARE(FocusWidget(), Form.get());
    TypeKey('y');
    QTest::keyClick(Edit(5), 'y');
    QCOMPARE(Player.Cues.size(), std::size_t{276});
    for (int n = 1; n <= 5; ++n) {
        QCOMPARE(Edit(n)->text().size(), 55);
    }
    QCOMPARE(Form->Exercise().LineCounts,
             (std::array<std::int32_t, LineCount>{54, 54, 54, 54, 54}));
    // The result labels follow their texts.
    QCOMPARE(Control<QLabel>("Label1")->pos(), QPoint(72, 280));
    QCOMPARE(Control<QLabel>("Label4")->size(), Control<QLabel>("Label4")->sizeHint());
}

void TExerciseWindowTest::lockOfLastLineRunsFinishFirst() {
    StartLessonAt(0, 9, 0, 0);
    ClickInto(Edit(5));
    TypeKeys(54);
    int lengthAtBandCue = -1;
    int countAtBandCue = -1;
    Player.OnPlay = [&](TSoundCue cue) {
        if (cue != scType) {
            lengthAtBandCue = Edit(5)->text().size();
            countAtBandCue = Form->Exercise().LineCounts[4];
        }
    };
    TFakeClock::Set(9, 0, 30); // 54 keys in 30 s: 1.8
    TypeKey('x');
    Player.OnPlay = nullptr;

    // The result came inside the lock: the count was stored, the character not yet applied.
    QCOMPARE(lengthAtBandCue, 54);
    QCOMPARE(countAtBandCue, 54);
    QCOMPARE(Edit(5)->text().size(), 55);
    QVERIFY(!Edit(5)->isEnabled());
    QCOMPARE(Form->Exercise().LineCounts[4], 54);
    QCOMPARE(Player.Names().last(), QStringLiteral("RED_LERT.wav"));
    // 1.8 in single precision is 1.7999999523...
    QCOMPARE(Control<QLabel>("Label4")->text(), QStringLiteral("1.79"));
    QCOMPARE(FocusWidget(), Form.get());
}

void TExerciseWindowTest::fillingLine2BeforeLine1ShowsFocusError() {
    StartLessonAt(3, 8, 0, 0);
    ClickInto(Edit(2));
    TypeKeys(55);
    QVERIFY(!Edit(2)->isEnabled());
    QCOMPARE(FocusWidget(), Edit(3));

    ClickInto(Edit(1));
    TypeKeys(54);
    TypeKey('x');

    const QList<TBoxCloser::TShown> shown = TakeBoxes();
    QCOMPARE(shown.size(), 1);
    QCOMPARE(shown[0].Text, QStringLiteral("Cannot focus a disabled or invisible window."));
    QCOMPARE(shown[0].Title, QCoreApplication::applicationName());
    QCOMPARE(shown[0].Icon, QMessageBox::Critical);
    // The key's character is dropped; line 1 stays locked with what it had.
    QVERIFY(!Edit(1)->isEnabled());
    QCOMPARE(Edit(1)->text().size(), 54);
    QCOMPARE(Form->Exercise().LineCounts[0], 54);
    // No control held the focus and line 1 is locked: "Sair" takes it.
    QTRY_COMPARE(FocusWidget(), Control("Button1"));
}

void TExerciseWindowTest::finishWithinFirstSecond_data() {
    QTest::addColumn<int>("keys");
    QTest::addColumn<QString>("message");
    QTest::newRow("with keys") << 3 << "Floating point division by zero.";
    QTest::newRow("without keys") << 0 << "Invalid floating point operation.";
}

void TExerciseWindowTest::finishWithinFirstSecond() {
    QFETCH(int, keys);
    QFETCH(QString, message);
    StartLessonAt(4, 12, 0, 0, 100);
    ClickInto(Edit(5));
    TypeKeys(keys);
    Player.Cues.clear();
    TFakeClock::Set(12, 0, 1, 50); // 950 ms later: no whole second
    QTest::keyClick(FocusWidget(), Qt::Key_Tab);

    const QList<TBoxCloser::TShown> shown = TakeBoxes();
    QCOMPARE(shown.size(), 1);
    QCOMPARE(shown[0].Text, message);
    QCOMPARE(shown[0].Title, QCoreApplication::applicationName());
    // The elapsed text got through before the failure; the rest did not.
    QCOMPARE(Control<QLabel>("Label1")->text(), QStringLiteral("00:00"));
    QVERIFY(!ResultVisible());
    QCOMPARE(StatusMessage(), FromUtf8(Lessons[4].Hint));
    QVERIFY(Player.Cues.empty());
    // Tab had already put the focus on "Informações"; it goes back there.
    QTRY_COMPARE(FocusWidget(), Control("Button2"));
}

void TExerciseWindowTest::errorInNestedFinishKeepsTheCharacter() {
    StartLessonAt(0, 7, 0, 0);
    ClickInto(Edit(5));
    Edit(5)->setText(QString(54, QLatin1Char('z')));
    TypeKey('x'); // still within the first second

    const QList<TBoxCloser::TShown> shown = TakeBoxes();
    QCOMPARE(shown.size(), 1);
    QCOMPARE(shown[0].Text, QStringLiteral("Floating point division by zero."));
    QVERIFY(!Edit(5)->isEnabled());
    QCOMPARE(Edit(5)->text().size(), 55);
    QVERIFY(Edit(5)->text().endsWith(QLatin1Char('x')));
    QCOMPARE(Form->Exercise().LineCounts[4], 54);
    // No control held the focus: the first one in tab order that can take it.
    QTRY_COMPARE(FocusWidget(), Edit(1));
}

namespace {

// The ways the focus can leave line 5, as the user makes them.
enum TLeave { lvTab, lvShiftTab, lvClickOnField, lvClickOnSelector, lvOtherWindow, lvContextMenu };

} // namespace

void TExerciseWindowTest::edit5ExitReasons_data() {
    QTest::addColumn<int>("leave");
    QTest::addColumn<QString>("focusTo");
    QTest::addColumn<bool>("finishes");
    QTest::newRow("Tab") << int(lvTab) << "Button2" << true;
    QTest::newRow("Shift+Tab") << int(lvShiftTab) << "Edit4" << true;
    QTest::newRow("click on line 3") << int(lvClickOnField) << "Edit3" << true;
    QTest::newRow("click on the selector") << int(lvClickOnSelector) << "ComboBox1" << true;
    // Only for a while: the focus comes back to line 5 by itself.
    QTest::newRow("another window") << int(lvOtherWindow) << "Edit5" << false;
    QTest::newRow("context menu") << int(lvContextMenu) << "Edit5" << false;
}

void TExerciseWindowTest::edit5ExitReasons() {
    QFETCH(int, leave);
    QFETCH(QString, focusTo);
    QFETCH(bool, finishes);
    StartLessonAt(1, 15, 0, 0);
    ClickInto(Edit(5));
    TFakeClock::Set(15, 2, 0);
    Player.Cues.clear();
    switch (leave) {
    case lvTab:
        QTest::keyClick(Edit(5), Qt::Key_Tab);
        break;
    case lvShiftTab:
        QTest::keyClick(Edit(5), Qt::Key_Backtab, Qt::ShiftModifier);
        break;
    case lvClickOnField:
        ClickInto(Edit(3));
        break;
    case lvClickOnSelector:
        ClickInto(Control<QComboBox>("ComboBox1")->lineEdit());
        break;
    case lvOtherWindow: {
        ActivateAnotherWindowAndBack();
        if (QTest::currentTestFailed()) {
            return;
        }
        break;
    }
    case lvContextMenu: {
        const QPoint at = Edit(5)->rect().center();
        QContextMenuEvent rightClick(QContextMenuEvent::Mouse, at, Edit(5)->mapToGlobal(at));
        QApplication::sendEvent(Edit(5), &rightClick);
        QWidget* menu = nullptr;
        QTRY_VERIFY((menu = QApplication::activePopupWidget()));
        menu->close();
        break;
    }
    }
    QTRY_COMPARE(FocusWidget()->objectName(), focusTo);
    QCOMPARE(ResultVisible(), finishes);
    QCOMPARE(Player.Cues.size(), std::size_t{finishes ? 1u : 0u});
}

void TExerciseWindowTest::edit5ExitOnTabAndClickNotOnWindowSwitch() {
    StartLessonAt(1, 15, 0, 0);
    TFakeClock::Set(15, 0, 40);
    ClickInto(Edit(5));
    QWidget other;
    other.setWindowTitle(QStringLiteral("outra"));
    other.resize(100, 100);
    other.show();
    other.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&other));
    QVERIFY(!ResultVisible());
    Form->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(Form.get()));
    QTRY_COMPARE(FocusWidget(), Edit(5));
    QVERIFY(!ResultVisible());
    QVERIFY(Player.Cues.empty());

    QTest::keyClick(Edit(5), Qt::Key_Tab);
    QCOMPARE(FocusWidget(), Control("Button2"));
    QVERIFY(ResultVisible());
    QCOMPARE(Player.Cues.size(), std::size_t{1});

    ClickInto(Edit(5));
    TFakeClock::Set(15, 1, 20);
    ClickInto(Edit(3));
    QCOMPARE(FocusWidget(), Edit(3));
    QCOMPARE(Player.Cues.size(), std::size_t{2});
    QCOMPARE(Control<QLabel>("Label1")->text(), QStringLiteral("01:20"));
}

QTEST_MAIN(TExerciseWindowTest)
#include "ExerciseWindowTest.moc"
