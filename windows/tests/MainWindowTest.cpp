// The main window driven through its controls: start state, lessons, a whole exercise, the
// lock of the last line, the error box, Edit5Exit, tab order and which keys count.

#include "Clock.h"
#include "ExerciseResult.h"
#include "Lessons.h"
#include "RegionalSettings.h"
#include "TestSupport.h"
#include "teclandiaU.h"

#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QFocusEvent>
#include <QInputMethodEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QPushButton>
#include <QStatusBar>
#include <QTest>
#include <memory>
#include <utility>

namespace {

// The length is passed along because a string_view need not end in a null character.
QString FromUtf8(std::string_view text) {
    return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

} // namespace

class TMainWindowTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // Qt Test runs init and cleanup around every test slot, and around every row of a table, so no
    // test sees what another one typed.
    void init();
    void cleanup();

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

    void wholeExercise();
    void lockOfLastLineRunsFinishFirst();
    void fillingLine2BeforeLine1ShowsFocusError();
    void finishWithinFirstSecond_data();
    void finishWithinFirstSecond();
    void errorInNestedFinishKeepsTheCharacter();

    void edit5ExitReasons_data();
    void edit5ExitReasons();
    void edit5ExitOnTabAndClickNotOnWindowSwitch();

    void tabOrder();
    void tabOrderWithAllLinesLocked();
    void tabAfterLastLineLocked();

    void keysInField_data();
    void keysInField();
    void composedAccentCountsOnce();
    void pasteOfHundredCharacters();
    void lineLengthCountsCharacters_data();
    void lineLengthCountsCharacters();

    void enterPressesOnlyAFocusedButton();
    void localeChangeRereadsSeparators();

private:
    // Finds a control by object name at any depth below the form. A wrong name or type ends the
    // whole run, so callers can use the result without a null check. QVERIFY would not compile
    // here, as it returns without a value.
    template <typename T = QWidget> T* Control(const char* name) const {
        T* control = Form->findChild<T*>(QLatin1String(name));
        if (!control) {
            qFatal("no control %s", name);
        }
        return control;
    }
    // Lines are numbered from 1 as in the object names, while LineCounts starts at 0: Edit(n) goes
    // with LineCounts[n - 1].
    QLineEdit* Edit(int n) const {
        return Control<QLineEdit>(QStringLiteral("Edit%1").arg(n).toLatin1().constData());
    }
    QString StatusMessage() const { return Control<QLabel>("StatusPanel1")->text(); }
    bool ResultVisible() const;
    void PickEntry(int index);
    void ClickInto(QWidget* widget);
    void StartLessonAt(int index, int h, int m, int s, int ms = 0);

    std::unique_ptr<TForm1> Form;
    // The program holds a plain pointer to this from init until cleanup takes it back.
    TRecordingPlayer Player;
    // Every error box is closed at once and recorded; a test takes the ones it expects.
    std::unique_ptr<TBoxCloser> Boxes;
    // Hands over the recorded boxes and leaves the list empty. A test that expects an error has to
    // call this, because cleanup fails on any box still in the list.
    QList<TBoxCloser::TShown> TakeBoxes() { return std::exchange(Boxes->Shown, {}); }
};

void TMainWindowTest::init() {
    Player = {};
    // The player and the clock are installed before the form is created, so that nothing it does
    // at start-up can reach the real ones.
    SetSoundPlayer(&Player);
    Boxes = std::make_unique<TBoxCloser>();
    // Half a minute past the hour, so that leaving line 5 before any lesson gives a result.
    TFakeClock::Set(10, 0, 30);
    TFakeClock::Reads = 0;
    SetTimeOfDaySource(&TFakeClock::Read);
    Form = std::make_unique<TForm1>();
    // Expected texts such as "01:37" and "2.78" rely on these two separators.
    SetRegionalSeparators(".", ":");
    Form->ShowCentred();
    // Focus checks mean nothing until the window is active, since Qt reports no focus widget for
    // an inactive application.
    QVERIFY(QTest::qWaitForWindowActive(Form.get()));
}

void TMainWindowTest::cleanup() {
    // The list has to be taken while the closer still exists.
    const QList<TBoxCloser::TShown> unexpected = TakeBoxes();
    // The form goes first, while the clock and the player it uses are still in place.
    Form.reset();
    Boxes.reset();
    SetTimeOfDaySource(nullptr);
    SetSoundPlayer(nullptr);
    // This check comes last because it returns on failure; placed earlier, it would skip the
    // resets above. value(0) gives a default entry when the list is empty.
    QVERIFY2(unexpected.isEmpty(), qPrintable(unexpected.value(0).Text));
}

// The four result labels must appear and disappear together, so one answer can stand for all. A
// mismatch ends the run, for the same reason as in Control.
bool TMainWindowTest::ResultVisible() const {
    const bool shown = Control<QLabel>("Label1")->isVisible();
    for (const char* name : {"Label5", "Label8", "Label4"}) {
        if (Control<QLabel>(name)->isVisible() != shown) {
            qFatal("result labels out of step");
        }
    }
    return shown;
}

// A pick as the user makes it: open the list and click the entry.
void TMainWindowTest::PickEntry(int index) {
    auto* combo = Control<QComboBox>("ComboBox1");
    combo->showPopup();
    QAbstractItemView* view = combo->view();
    // The list may open with a delay, so this polls instead of checking once.
    QTRY_VERIFY(view->isVisible());
    const QModelIndex item = combo->model()->index(index, 0);
    // Only 8 of the 53 entries show at a time. Without scrolling, the rectangle of entry 51 would
    // lie outside the visible part and the click would miss it.
    view->scrollTo(item);
    const QPoint centre = view->visualRect(item).center();
    // An item view takes mouse events through its viewport, and visualRect is in viewport
    // coordinates.
    QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, centre);
    QTRY_VERIFY(!view->isVisible());
}

void TMainWindowTest::ClickInto(QWidget* widget) {
    QTest::mouseClick(widget, Qt::LeftButton, {},
                      QPoint(widget->width() / 2, widget->height() / 2));
}

void TMainWindowTest::StartLessonAt(int index, int h, int m, int s, int ms) {
    // Picking a lesson reads the clock for the start time, so the clock has to be set first.
    TFakeClock::Set(h, m, s, ms);
    PickEntry(index);
    QCOMPARE(FocusWidget(), Edit(1));
}

void TMainWindowTest::startState() {
    QCOMPARE(Form->windowTitle(), QStringLiteral("TECLANDIA"));
    QCOMPARE(Form->size(), QSize(649, 374));
    // Equal minimum and maximum sizes are what make the window's size fixed.
    QCOMPARE(Form->minimumSize(), Form->maximumSize());
    QVERIFY(!(Form->windowFlags() & Qt::WindowMaximizeButtonHint));
    QVERIFY(Form->windowFlags() & Qt::WindowMinimizeButtonHint);
    QVERIFY(!Form->windowIcon().isNull());
    QCOMPARE(FocusWidget(), Edit(1));

    auto* combo = Control<QComboBox>("ComboBox1");
    // No entry is selected at first, so "Aulas" is only text in the edit part and not one of the
    // entries.
    QCOMPARE(combo->currentIndex(), -1);
    QCOMPARE(combo->currentText(), QStringLiteral("Aulas"));
    // Lessons "1" to "52" take indexes 0 to 51, and the blank entry follows at 52.
    QCOMPARE(combo->count(), 53);
    QCOMPARE(combo->itemText(0), QStringLiteral("1"));
    QCOMPARE(combo->itemText(51), QStringLiteral("52"));
    QCOMPARE(combo->itemText(52), QStringLiteral(" "));
    QCOMPARE(combo->maxVisibleItems(), 8);
    QVERIFY(combo->isEditable());

    QVERIFY(!ResultVisible());
    QCOMPARE(Control<QLabel>("Label2")->text(),
             QStringLiteral("CLICK NO BOTÃO AO LADO PARA ESCOLHER A AULA"));
    QCOMPARE(StatusMessage(), QString());
    QVERIFY(!Control<QLabel>("StatusPanel0")->text().isEmpty());
    QVERIFY(!Control<QStatusBar>("StatusBar1")->isSizeGripEnabled());
    for (int n = 1; n <= 5; ++n) {
        QVERIFY(Edit(n)->isEnabled());
        QVERIFY(Edit(n)->text().isEmpty());
        // A QLineEdit stops at 32767 characters unless told otherwise, so this fails if the form
        // leaves that limit alone.
        QVERIFY(Edit(n)->maxLength() > 100000);
    }
    for (int n = 0; n < 5; ++n) {
        QCOMPARE(Form->Exercise().LineCounts[n], 0);
    }
    QCOMPARE(Form->Exercise().StartTime, 0.0);
    // QCOMPARE wants the same type on both sides, hence the explicit size_t.
    QCOMPARE(Player.Paths.size(), std::size_t{0});
}

void TMainWindowTest::controlGeometry_data() {
    QTest::addColumn<QString>("name");
    QTest::addColumn<QRect>("geometry");
    QTest::newRow("ComboBox1") << "ComboBox1" << QRect(16, 24, 60, 21);
    for (int n = 1; n <= 5; ++n) {
        const QString name = QStringLiteral("Edit%1").arg(n);
        QTest::newRow(qPrintable(name)) << name << QRect(88, 64 + 32 * (n - 1), 465, 26);
    }
    QTest::newRow("Button1") << "Button1" << QRect(400, 280, 97, 41);
    QTest::newRow("Button2") << "Button2" << QRect(536, 280, 97, 41);
    // The bar ends at 349 + 25 = 374, the bottom edge of the form.
    QTest::newRow("StatusBar1") << "StatusBar1" << QRect(0, 349, 649, 25);
}

void TMainWindowTest::controlGeometry() {
    QFETCH(QString, name);
    QFETCH(QRect, geometry);
    QCOMPARE(Control(name.toLatin1().constData())->geometry(), geometry);
}

// An empty text in a row means that the text is not compared, not that the label has to be empty.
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
                            << "";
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
    // family() gives the name that was asked for, not the font found for it, so this holds on
    // machines without these fonts.
    QCOMPARE(label->font().family(), family);
    QCOMPARE(label->font().pixelSize(), pixelSize);
    QCOMPARE(label->font().bold(), bold);
    QCOMPARE(label->palette().color(QPalette::WindowText), colour);
    if (!text.isEmpty()) {
        QCOMPARE(label->text(), text);
    }
    // The width is compared only for labels in Arial that have a text, as an empty label has
    // nothing to measure.
    if (family == QLatin1String("Arial") && !label->text().isEmpty()) {
        // As wide as its text in the named face: nothing inherited from the window narrows it.
        QFont reference(family);
        reference.setPixelSize(pixelSize);
        reference.setBold(bold);
        const int textWidth = QFontMetrics(reference).horizontalAdvance(label->text());
        // Two pixels of difference are allowed between the label's width and the measured text.
        QVERIFY2(qAbs(label->width() - textWidth) <= 2,
                 qPrintable(QStringLiteral("%1 vs %2").arg(label->width()).arg(textWidth)));
    }
    QCOMPARE(label->focusPolicy(), Qt::NoFocus);
    QVERIFY(label->accessibleName().isEmpty());
}

// These are the names that assistive tools announce, since a line edit has no caption of its own.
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
    // An old message and some typed text are put in place first, to show which of them the pick
    // replaces.
    Form->SetStatusMessage("mensagem anterior");
    QTest::keyClicks(Edit(1), "abc");
    TFakeClock::Set(11, 30, 0);
    // Zeroed just before the pick, so that only the reads made by the pick are counted.
    TFakeClock::Reads = 0;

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
        QCOMPARE(Control<QLabel>("Label2")->text(), QString());
        QCOMPARE(StatusMessage(), QStringLiteral("mensagem anterior"));
    }
    // The label follows its text and keeps its place.
    auto* label = Control<QLabel>("Label2");
    QCOMPARE(label->pos(), QPoint(96, 24));
    QCOMPARE(label->size(), label->sizeHint());
}

void TMainWindowTest::typingIntoSelectorStartsOnce() {
    auto* combo = Control<QComboBox>("ComboBox1");
    ClickInto(combo->lineEdit());
    // The edit part of a combo box passes its focus to the box, so the box is what holds the focus
    // after the click.
    QCOMPARE(FocusWidget(), combo);
    TFakeClock::Reads = 0;
    // With the whole text selected, the next key replaces "Aulas" instead of adding to it.
    combo->lineEdit()->selectAll();

    // Typing "7" does not pick lesson 7: no entry is selected, so the label becomes empty, though
    // the exercise starts all the same.
    QTest::keyClick(FocusWidget(), '7');
    // One change, with the entry the selector reports (none yet), and the focus moves on.
    QCOMPARE(TFakeClock::Reads, 1);
    QCOMPARE(combo->currentText(), QStringLiteral("7"));
    QCOMPARE(Control<QLabel>("Label2")->text(), QString());
    QCOMPARE(FocusWidget(), Edit(1));

    QTest::keyClick(FocusWidget(), '3');
    QCOMPARE(Edit(1)->text(), QStringLiteral("3"));
    QCOMPARE(TFakeClock::Reads, 1);
    QCOMPARE(combo->count(), 53);
}

void TMainWindowTest::selectorNeverInsertsTypedText() {
    auto* combo = Control<QComboBox>("ComboBox1");
    PickEntry(2);
    combo->setFocus();
    combo->lineEdit()->setText(QStringLiteral("99"));
    // By default, Return in an editable combo box adds the typed text as a new entry. The count
    // staying at 53 shows that this is turned off.
    QTest::keyClick(combo, Qt::Key_Return);
    QCOMPARE(combo->count(), 53);
    QCOMPARE(combo->findText(QStringLiteral("99")), -1);
}

// A key stores the length its line had before that key. The 55th key finds 54 characters, stores
// 54 and locks the line, so the five lines give 5 * 54 = 270 counted keys although 275 were
// pressed.
void TMainWindowTest::wholeExercise() {
    StartLessonAt(6, 10, 0, 0);
    Player.Paths.clear();
    for (int n = 1; n <= 5; ++n) {
        QCOMPARE(FocusWidget(), Edit(n));
        if (n == 5) {
            TypeKeys(54);
            // The clock moves on before the final key because that key also ends the exercise and
            // reads the time.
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
    // 270 / 97 = 2.783..., shown with two decimals.
    QCOMPARE(Control<QLabel>("Label4")->text(), QStringLiteral("2.78"));
    QCOMPARE(StatusMessage(), QStringLiteral("Bom. Mas pode ser melhor,continue praticando"));
    const QStringList cues = Player.Names();
    // One typing sound for each of the 275 keys, and one more for the result.
    QCOMPARE(cues.size(), 276);
    QCOMPARE(cues.count(QStringLiteral("TYPE.wav")), 275);
    QCOMPARE(cues.last(), QStringLiteral("ALERT.wav"));
    // Further typing reaches no field.
    TypeKey('y');
    QCOMPARE(Player.Paths.size(), std::size_t{276});
    // The result labels follow their texts.
    QCOMPARE(Control<QLabel>("Label1")->pos(), QPoint(72, 280));
    QCOMPARE(Control<QLabel>("Label4")->size(), Control<QLabel>("Label4")->sizeHint());
}

void TMainWindowTest::lockOfLastLineRunsFinishFirst() {
    StartLessonAt(0, 9, 0, 0);
    ClickInto(Edit(5));
    TypeKeys(54);
    // The value -1 can't come from a line, so a sound that never plays makes the comparisons below
    // fail.
    int lengthAtBandCue = -1;
    int countAtBandCue = -1;
    Player.OnPlay = [&](const std::string& path) {
        // Typing sounds are passed over; only the sound of the result marks the moment of
        // interest.
        if (path != CuePath(scType)) {
            lengthAtBandCue = Edit(5)->text().size();
            countAtBandCue = Form->Exercise().LineCounts[4];
        }
    };
    TFakeClock::Set(9, 0, 30); // 54 keys in 30 s: 1.8
    TypeKey('x');
    // The callback refers to local variables, so it is removed before they go out of scope.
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

void TMainWindowTest::fillingLine2BeforeLine1ShowsFocusError() {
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

// Both rows divide by zero seconds. A count above zero gives a division by zero, while zero
// divided by zero is an invalid operation, hence the two messages.
void TMainWindowTest::finishWithinFirstSecond_data() {
    QTest::addColumn<int>("keys");
    QTest::addColumn<QString>("message");
    QTest::newRow("with keys") << 3 << "Floating point division by zero.";
    QTest::newRow("without keys") << 0 << "Invalid floating point operation.";
}

void TMainWindowTest::finishWithinFirstSecond() {
    QFETCH(int, keys);
    QFETCH(QString, message);
    StartLessonAt(4, 12, 0, 0, 100);
    ClickInto(Edit(5));
    TypeKeys(keys);
    Player.Paths.clear();
    // The displayed second has changed from 0 to 1, but from 0.100 to 1.050 is only 950 ms, and
    // that makes zero whole seconds.
    TFakeClock::Set(12, 0, 1, 50); // 950 ms later: no whole second
    QTest::keyClick(FocusWidget(), Qt::Key_Tab);

    const QList<TBoxCloser::TShown> shown = TakeBoxes();
    QCOMPARE(shown.size(), 1);
    QCOMPARE(shown[0].Text, message);
    QCOMPARE(shown[0].Title, QCoreApplication::applicationName());
    // The elapsed text got through before the failure; the rest did not.
    QCOMPARE(Control<QLabel>("Label1")->text(), QStringLiteral("00:00"));
    // The label already holds its text, but the result labels are still hidden: the error came
    // before they were shown.
    QVERIFY(!ResultVisible());
    // The lesson's hint is still there because the verdict on the speed was never written.
    QCOMPARE(StatusMessage(), FromUtf8(Lessons[4].Hint));
    QVERIFY(Player.Paths.empty());
    // Tab had already put the focus on "Informações"; it goes back there.
    QTRY_COMPARE(FocusWidget(), Control("Button2"));
}

void TMainWindowTest::errorInNestedFinishKeepsTheCharacter() {
    StartLessonAt(0, 7, 0, 0);
    ClickInto(Edit(5));
    // Setting the text makes no key events, so the line holds 54 characters without any sounds or
    // counts, and one key is enough to lock it.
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

void TMainWindowTest::edit5ExitReasons_data() {
    QTest::addColumn<int>("reason");
    QTest::addColumn<bool>("finishes");
    QTest::newRow("Tab") << int(Qt::TabFocusReason) << true;
    QTest::newRow("Backtab") << int(Qt::BacktabFocusReason) << true;
    QTest::newRow("Mouse") << int(Qt::MouseFocusReason) << true;
    QTest::newRow("Other") << int(Qt::OtherFocusReason) << true;
    QTest::newRow("Shortcut") << int(Qt::ShortcutFocusReason) << true;
    QTest::newRow("ActiveWindow") << int(Qt::ActiveWindowFocusReason) << false;
    QTest::newRow("Popup") << int(Qt::PopupFocusReason) << false;
}

void TMainWindowTest::edit5ExitReasons() {
    QFETCH(int, reason);
    QFETCH(bool, finishes);
    StartLessonAt(1, 15, 0, 0);
    // Two minutes pass, so the result can be worked out without a division by zero.
    TFakeClock::Set(15, 2, 0);
    Player.Paths.clear();
    QFocusEvent focusOut(QEvent::FocusOut, Qt::FocusReason(reason));
    QApplication::sendEvent(Edit(5), &focusOut);
    QCOMPARE(ResultVisible(), finishes);
    // The unsigned literals are needed: braces do not accept an int chosen at run time for a
    // size_t.
    QCOMPARE(Player.Paths.size(), std::size_t{finishes ? 1u : 0u});
}

void TMainWindowTest::edit5ExitOnTabAndClickNotOnWindowSwitch() {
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
    QVERIFY(Player.Paths.empty());

    QTest::keyClick(Edit(5), Qt::Key_Tab);
    QCOMPARE(FocusWidget(), Control("Button2"));
    QVERIFY(ResultVisible());
    QCOMPARE(Player.Paths.size(), std::size_t{1});

    ClickInto(Edit(5));
    TFakeClock::Set(15, 1, 20);
    ClickInto(Edit(3));
    QCOMPARE(FocusWidget(), Edit(3));
    QCOMPARE(Player.Paths.size(), std::size_t{2});
    // The time still runs from the start of the lesson: 15:00:00 to 15:01:20 is 80 seconds.
    QCOMPARE(Control<QLabel>("Label1")->text(), QStringLiteral("01:20"));
}

void TMainWindowTest::tabOrder() {
    const QStringList forward{"Button1", "Edit2", "ComboBox1", "Edit3",
                              "Edit4",   "Edit5", "Button2",   "Edit1"};
    QCOMPARE(FocusWidget(), Edit(1));
    for (const QString& name : forward) {
        QTest::keyClick(FocusWidget(), Qt::Key_Tab);
        QCOMPARE(FocusWidget()->objectName(), name);
    }
    // Qt reports Shift+Tab as a key of its own, Backtab, with Shift held.
    QTest::keyClick(FocusWidget(), Qt::Key_Backtab, Qt::ShiftModifier);
    QCOMPARE(FocusWidget()->objectName(), QStringLiteral("Button2"));
    // Entering a field by Tab selects its whole text.
    Edit(3)->setText(QStringLiteral("abc"));
    Control("ComboBox1")->setFocus();
    QTest::keyClick(FocusWidget(), Qt::Key_Tab);
    QCOMPARE(FocusWidget(), Edit(3));
    QCOMPARE(Edit(3)->selectedText(), QStringLiteral("abc"));
}

void TMainWindowTest::tabOrderWithAllLinesLocked() {
    // The focus is moved off the lines first, since disabling a line that holds it would move the
    // focus by itself.
    Control("Button1")->setFocus();
    for (int n = 1; n <= 5; ++n) {
        Form->SetLineEnabled(n, false);
    }
    // With the lines out, three controls remain; the fourth step shows that the order wraps round.
    const QStringList cycle{"ComboBox1", "Button2", "Button1", "ComboBox1"};
    for (const QString& name : cycle) {
        QTest::keyClick(FocusWidget(), Qt::Key_Tab);
        QCOMPARE(FocusWidget()->objectName(), name);
    }
}

void TMainWindowTest::tabAfterLastLineLocked() {
    StartLessonAt(0, 9, 0, 0);
    Form->SetLineEnabled(1, false);
    ClickInto(Edit(5));
    Edit(5)->setText(QString(54, QLatin1Char('z')));
    // A full minute, so that the last key gives a result and no error box.
    TFakeClock::Set(9, 1, 0);
    TypeKey('x');
    QCOMPARE(FocusWidget(), Form.get());
    QTest::keyClick(FocusWidget(), Qt::Key_Tab);
    QCOMPARE(FocusWidget(), Control("Button1"));
}

// Counting a key and changing the text are separate matters. Enter, Escape and Ctrl+A count but
// leave the text alone, while Delete changes it and does not count.
void TMainWindowTest::keysInField_data() {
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
    // Alt or Meta with a letter must neither count nor put the letter in the field.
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

void TMainWindowTest::keysInField() {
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
    // The release is sent too, to show that a key counts once and not again when it is let go.
    QTest::sendKeyEvent(QTest::Release, field, Qt::Key(key), text,
                        Qt::KeyboardModifiers(modifiers));

    QCOMPARE(Player.Count(scType), counts ? 1 : 0);
    // The count is the length before the key takes effect: 4 even for backspace, which leaves 3
    // characters. It stays 0 for keys that do not count, as setText does not touch it.
    QCOMPARE(Form->Exercise().LineCounts[1], counts ? 4 : 0);
    QCOMPARE(field->text(), after);
    // Enter and Escape must not close the form from a field.
    QVERIFY(Form->isVisible());
}

void TMainWindowTest::composedAccentCountsOnce() {
    QLineEdit* field = Edit(1);
    // An accent still being composed is preedit text only; nothing is committed, so nothing counts
    // yet.
    QInputMethodEvent accent(QStringLiteral("´"), {});
    QApplication::sendEvent(field, &accent);
    QCOMPARE(Player.Count(scType), 0);

    QInputMethodEvent composed;
    composed.setCommitString(QStringLiteral("é"));
    QApplication::sendEvent(field, &composed);
    QCOMPARE(Player.Count(scType), 1);
    QCOMPARE(field->text(), QStringLiteral("é"));
    // The committed character found an empty line, so 0 is stored; the next one finds one
    // character and stores 1.
    QCOMPARE(Form->Exercise().LineCounts[0], 0);

    QInputMethodEvent next;
    next.setCommitString(QStringLiteral("ç"));
    QApplication::sendEvent(field, &next);
    QCOMPARE(Player.Count(scType), 2);
    QCOMPARE(Form->Exercise().LineCounts[0], 1);
}

// A paste counts as one key however much it brings in. The line was empty before it, so 0 is
// stored and the line stays open with 100 characters.
void TMainWindowTest::pasteOfHundredCharacters() {
    QApplication::clipboard()->setText(QString(100, QLatin1Char('p')));
    QTest::keyClick(Edit(1), Qt::Key_V, Qt::ControlModifier);
    QCOMPARE(Player.Count(scType), 1);
    QCOMPARE(Form->Exercise().LineCounts[0], 0);
    QCOMPARE(Edit(1)->text().size(), 100);
    QVERIFY(Edit(1)->isEnabled());

    // This key finds 100 characters, well past the 54 that lock a line, so it stores 100, goes in
    // as the 101st and locks the line.
    TypeKey('x');
    QCOMPARE(Form->Exercise().LineCounts[0], 100);
    QVERIFY(!Edit(1)->isEnabled());
    QCOMPARE(Edit(1)->text().size(), 101);
    QCOMPARE(FocusWidget(), Edit(2));
}

// LineLength counts characters, not the UTF-16 units a QString is made of. An emoji takes two
// units, so the last row has 6 units but a length of 4.
void TMainWindowTest::lineLengthCountsCharacters_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("length");
    QTest::newRow("empty") << "" << 0;
    QTest::newRow("ascii") << "abc" << 3;
    QTest::newRow("accents") << "ação" << 4;
    QTest::newRow("emoji") << "😀" << 1;
    QTest::newRow("mixed") << "a😀b👍" << 4;
}

void TMainWindowTest::lineLengthCountsCharacters() {
    QFETCH(QString, text);
    QFETCH(int, length);
    Edit(4)->setText(text);
    QCOMPARE(Form->LineLength(4), length);
}

void TMainWindowTest::enterPressesOnlyAFocusedButton() {
    // Return in a line must not reach a button, or finishing a line with it would close the
    // program.
    QTest::keyClick(Edit(1), Qt::Key_Return);
    QVERIFY(Form->isVisible());
    QTest::keyClick(Edit(1), Qt::Key_Tab);
    QCOMPARE(FocusWidget(), Control("Button1"));
    QTest::keyClick(FocusWidget(), Qt::Key_Return);
    QTRY_VERIFY(!Form->isVisible());
}

void TMainWindowTest::localeChangeRereadsSeparators() {
    // Neither value is what the locale gives, so the comparisons hold only if the event made the
    // form read both again.
    SetRegionalSeparators(";", "-");
    QEvent change(QEvent::LocaleChange);
    QApplication::sendEvent(Form.get(), &change);
    // The tests run in the C locale.
    QCOMPARE(RegionalSeparators().Decimal, std::string("."));
    QCOMPARE(RegionalSeparators().Time, std::string(":"));
}

// Creates a full QApplication, which the widgets, the clipboard and the focus handling need.
QTEST_MAIN(TMainWindowTest)
#include "MainWindowTest.moc"
