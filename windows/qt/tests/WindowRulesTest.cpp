// The rules the windows apply without needing a window: which keys count, the error box's
// text, the time separator of a locale, the centring, the display check and
// the platform asked for.

#include "ErrorBox.h"
#include "KeyEvents.h"
#include "Placement.h"
#include "RegionalFromLocale.h"
#include "RegionalSettings.h"
#include "StartUp.h"

#include <QLocale>
#include <QRect>
#include <QTest>
#include <map>
#include <string>

// Each rule has a pair of slots. Qt Test calls the _data slot to fill a table, then runs the slot
// of the same name once per row, where QFETCH picks up the columns by name and type. A new case is
// therefore a new row, while a renamed column has to change in both slots. The regional separators
// and the fake environment outlive a row, so the slots that use them set them afresh before each
// check.
class TWindowRulesTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void keyEvents_data();
    void keyEvents();
    void errorBoxText_data();
    void errorBoxText();
    void timeSeparator_data();
    void timeSeparator();
    void separatorsFromLocale_data();
    void separatorsFromLocale();
    void centring_data();
    void centring();
    void displayCheck_data();
    void displayCheck();
    void platformChoice_data();
    void platformChoice();
};

// Each row gives a key as it may reach a window and the two answers expected for it. No row has
// both flags true, but several have both false, so one flag can't be worked out from the other.
void TWindowRulesTest::keyEvents_data() {
    QTest::addColumn<int>("key");
    QTest::addColumn<int>("modifiers");
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("counts");
    QTest::addColumn<bool>("swallowed");

    // The columns are declared as int, and a value streamed into a row must have its column's
    // type, hence the conversions here and in the rows.
    const int none = Qt::NoModifier;
    const int ctrl = Qt::ControlModifier;
    const int alt = Qt::AltModifier;
    const int shift = Qt::ShiftModifier;
    QTest::newRow("letter") << int(Qt::Key_A) << none << "a" << true << false;
    QTest::newRow("capital") << int(Qt::Key_A) << shift << "A" << true << false;
    QTest::newRow("space") << int(Qt::Key_Space) << none << " " << true << false;
    QTest::newRow("digit") << int(Qt::Key_7) << none << "7" << true << false;
    QTest::newRow("punctuation") << int(Qt::Key_Comma) << none << "," << true << false;
    QTest::newRow("c cedilla key") << int(Qt::Key_Ccedilla) << none << "ç" << true << false;
    // Key code 0 still counts because the text is a printable character. A rule that looked at key
    // codes alone would lose letters from remapped keyboards.
    QTest::newRow("remapped keycode with text") << 0 << none << "é" << true << false;
    // AltGr arrives as the group switch modifier, not as Alt, so the euro sign is ordinary typing
    // and must not be swallowed.
    QTest::newRow("AltGr euro") << int(Qt::Key_E) << int(Qt::GroupSwitchModifier) << "€" << true
                                << false;
    QTest::newRow("backspace x11") << int(Qt::Key_Backspace) << none << "\b" << true << false;
    // Here the text is empty, so backspace has to be recognised by its key code as well.
    QTest::newRow("backspace no text") << int(Qt::Key_Backspace) << none << "" << true << false;
    QTest::newRow("enter") << int(Qt::Key_Return) << none << "\r" << true << false;
    QTest::newRow("keypad enter") << int(Qt::Key_Enter) << none << "\r" << true << false;
    QTest::newRow("escape") << int(Qt::Key_Escape) << none << "\x1b" << true << false;
    // Ctrl with a letter can carry a control character or the plain letter, depending on the
    // platform. V is the 22nd letter, hence 0x16 here and "v" in the next row; both must count.
    QTest::newRow("ctrl+v x11") << int(Qt::Key_V) << ctrl << "\x16" << true << false;
    QTest::newRow("ctrl+v offscreen") << int(Qt::Key_V) << ctrl << "v" << true << false;
    QTest::newRow("ctrl+shift+a") << int(Qt::Key_A) << (ctrl | shift) << "\x01" << true << false;
    QTest::newRow("ctrl+left") << int(Qt::Key_Left) << ctrl << "" << false << false;
    // Ctrl counts with letters only: this text is printable, yet the key does not count.
    QTest::newRow("ctrl+digit") << int(Qt::Key_1) << ctrl << "1" << false << false;
    // Delete may carry the character 0x7f, and Tab below carries "\t". Having some text is
    // therefore not enough to count.
    QTest::newRow("delete x11") << int(Qt::Key_Delete) << none << "\x7f" << false << false;
    QTest::newRow("tab") << int(Qt::Key_Tab) << none << "\t" << false << false;
    QTest::newRow("backtab") << int(Qt::Key_Backtab) << shift << "" << false << false;
    QTest::newRow("left") << int(Qt::Key_Left) << none << "" << false << false;
    QTest::newRow("home") << int(Qt::Key_Home) << none << "" << false << false;
    QTest::newRow("insert") << int(Qt::Key_Insert) << none << "" << false << false;
    QTest::newRow("page down") << int(Qt::Key_PageDown) << none << "" << false << false;
    QTest::newRow("F1") << int(Qt::Key_F1) << none << "" << false << false;
    QTest::newRow("shift alone") << int(Qt::Key_Shift) << shift << "" << false << false;
    QTest::newRow("caps lock") << int(Qt::Key_CapsLock) << none << "" << false << false;
    QTest::newRow("dead acute alone") << int(Qt::Key_Dead_Acute) << none << "" << false << false;
    QTest::newRow("private-use arrow text")
        << int(Qt::Key_Up) << none << "\uF700" << false << false;
    // Alt or Meta with a printable character is swallowed and does not count.
    QTest::newRow("alt+a") << int(Qt::Key_A) << alt << "a" << false << true;
    QTest::newRow("alt+shift+a") << int(Qt::Key_A) << (alt | shift) << "A" << false << true;
    QTest::newRow("meta+a") << int(Qt::Key_A) << int(Qt::MetaModifier) << "a" << false << true;
    // The text is a control character here and empty in the next row, so neither key is swallowed
    // even though Alt is held.
    QTest::newRow("alt+backspace") << int(Qt::Key_Backspace) << alt << "\b" << false << false;
    QTest::newRow("alt+f4") << int(Qt::Key_F4) << alt << "" << false << false;
}

void TWindowRulesTest::keyEvents() {
    QFETCH(int, key);
    QFETCH(int, modifiers);
    QFETCH(QString, text);
    QFETCH(bool, counts);
    QFETCH(bool, swallowed);
    // The modifiers travel through the table as int and become flags again here.
    const auto mods = Qt::KeyboardModifiers(modifiers);
    QCOMPARE(IsLineKeyEvent(key, mods, text), counts);
    // The key code is not passed: swallowing depends on the modifiers and the text alone.
    QCOMPARE(IsSwallowedKey(mods, text), swallowed);
}

// The rows fit one rule: a full stop is added when the last character comes after '.' (0x2E) in
// character order. So '5' (0x35) and ':' (0x3A) get one, while tab, space, '!', ',' (0x2C) and '-'
// (0x2D) do not. A message that already ends in a full stop gets no second one, and an empty
// message stays empty.
void TWindowRulesTest::errorBoxText_data() {
    QTest::addColumn<QString>("message");
    QTest::addColumn<QString>("shown");
    QTest::newRow("focus") << "Cannot focus a disabled or invisible window"
                           << "Cannot focus a disabled or invisible window.";
    QTest::newRow("zero divide") << "Floating point division by zero"
                                 << "Floating point division by zero.";
    QTest::newRow("empty") << ""
                           << "";
    QTest::newRow("full stop") << "Done."
                               << "Done.";
    QTest::newRow("space") << "Done "
                           << "Done ";
    QTest::newRow("exclamation") << "Done!"
                                 << "Done!";
    QTest::newRow("comma") << "Done,"
                           << "Done,";
    QTest::newRow("hyphen") << "Done-"
                            << "Done-";
    QTest::newRow("slash comes after") << "a/b"
                                       << "a/b.";
    QTest::newRow("digit") << "Error 5"
                           << "Error 5.";
    QTest::newRow("colon") << "Error:"
                           << "Error:.";
    QTest::newRow("accented letter") << "Não"
                                     << "Não.";
    QTest::newRow("tab") << "a\t"
                         << "a\t";
}

void TWindowRulesTest::errorBoxText() {
    QFETCH(QString, message);
    QFETCH(QString, shown);
    QCOMPARE(ErrorBoxText(message), shown);
}

// The separator is what stands between the hours and the minutes of a locale's time format, with
// the quotes removed. In "HH 'h' mm" the spaces outside the quotes belong to it, which gives " h
// ". Without minutes there is nothing to separate and the result is empty.
void TWindowRulesTest::timeSeparator_data() {
    QTest::addColumn<QString>("format");
    QTest::addColumn<QString>("separator");
    QTest::newRow("24 h") << "HH:mm:ss"
                          << ":";
    QTest::newRow("12 h") << "h:mm AP"
                          << ":";
    QTest::newRow("dot") << "H.mm"
                         << ".";
    QTest::newRow("quoted letter") << "HH'h'mm"
                                   << "h";
    QTest::newRow("spaced quoted") << "HH 'h' mm"
                                   << " h ";
    QTest::newRow("no minutes") << "HH"
                                << "";
    QTest::newRow("empty") << ""
                           << "";
}

void TWindowRulesTest::timeSeparator() {
    QFETCH(QString, format);
    QFETCH(QString, separator);
    QCOMPARE(TimeSeparatorOf(format), separator);
}

void TWindowRulesTest::separatorsFromLocale_data() {
    QTest::addColumn<QLocale>("locale");
    QTest::addColumn<QString>("decimal");
    QTest::addColumn<QString>("time");
    QTest::newRow("C") << QLocale::c() << "."
                       << ":";
    QTest::newRow("pt_BR") << QLocale(QLocale::Portuguese, QLocale::Brazil) << ","
                           << ":";
    QTest::newRow("en_US") << QLocale(QLocale::English, QLocale::UnitedStates) << "."
                           << ":";
    // Finnish is the row where both separators differ from those of the C locale, so mixing up the
    // two or ignoring the locale shows here.
    QTest::newRow("fi_FI") << QLocale(QLocale::Finnish, QLocale::Finland) << ","
                           << ".";
}

void TWindowRulesTest::separatorsFromLocale() {
    QFETCH(QLocale, locale);
    QFETCH(QString, decimal);
    QFETCH(QString, time);
    // Neither separator is expected to be "?", so a value that ApplyRegionalSettings failed to set
    // can't pass by being left over from the row before.
    SetRegionalSeparators("?", "?");
    ApplyRegionalSettings(locale);
    QCOMPARE(QString::fromStdString(RegionalSeparators().Decimal), decimal);
    QCOMPARE(QString::fromStdString(RegionalSeparators().Time), time);
    // The separators are global to the program; this puts back the point and colon for whatever
    // runs next.
    SetRegionalSeparators(".", ":");
}

// Half of the free space goes on each side, rounded down, and the screen's own origin is added.
void TWindowRulesTest::centring_data() {
    QTest::addColumn<QRect>("screen");
    QTest::addColumn<QSize>("outer");
    QTest::addColumn<QPoint>("topLeft");
    // Across, (1024 - 649) / 2 = 187.5 becomes 187; down, (768 - 374) / 2 = 197.
    QTest::newRow("1024x768, no frame")
        << QRect(0, 0, 1024, 768) << QSize(649, 374) << QPoint(187, 197);
    QTest::newRow("odd remainder drops")
        << QRect(0, 0, 1024, 768) << QSize(657, 400) << QPoint(183, 184);
    // The window is 17 pixels too wide and 100 too high. Halving those would give a negative
    // corner and put the title out of reach, so the result stays at 0, 0.
    QTest::newRow("too small") << QRect(0, 0, 640, 300) << QSize(657, 400) << QPoint(0, 0);
    // The same sizes as in the first row, moved by the screen's origin: 100 + 187 = 287 and 50 +
    // 197 = 247.
    QTest::newRow("screen offset")
        << QRect(100, 50, 1024, 768) << QSize(649, 374) << QPoint(287, 247);
}

void TWindowRulesTest::centring() {
    QFETCH(QRect, screen);
    QFETCH(QSize, outer);
    QFETCH(QPoint, topLeft);
    QCOMPARE(CentredTopLeft(screen, outer), topLeft);
}

namespace {
// Stands in for the process environment, so the outcome does not depend on the session the tests
// run in. It sits at namespace scope because FakeGetEnv, a plain function, can't capture it.
std::map<std::string, std::string> FakeEnvironment;
// Answers as getenv does: null for a variable that is not set, an empty string for one set to
// nothing. The pointer belongs to the map entry and is good only until that entry is changed or
// cleared.
const char* FakeGetEnv(const char* name) {
    const auto found = FakeEnvironment.find(name);
    return found == FakeEnvironment.end() ? nullptr : found->second.c_str();
}
} // namespace

// Each row sets at most one variable. A display variable set to nothing counts as no display,
// while a platform named by the user is enough without one.
void TWindowRulesTest::displayCheck_data() {
    QTest::addColumn<QString>("variable");
    QTest::addColumn<QString>("value");
    QTest::addColumn<bool>("hasDisplay");
    QTest::newRow("nothing set") << ""
                                 << "" << false;
    QTest::newRow("DISPLAY") << "DISPLAY"
                             << ":0" << true;
    QTest::newRow("empty DISPLAY") << "DISPLAY"
                                   << "" << false;
    QTest::newRow("WAYLAND_DISPLAY") << "WAYLAND_DISPLAY"
                                     << "wayland-0" << true;
    QTest::newRow("platform named") << "QT_QPA_PLATFORM"
                                    << "offscreen" << true;
    QTest::newRow("unrelated") << "HOME"
                               << "/root" << false;
}

void TWindowRulesTest::displayCheck() {
    QFETCH(QString, variable);
    QFETCH(QString, value);
    QFETCH(bool, hasDisplay);
    FakeEnvironment.clear();
    // An empty name stands for an environment with nothing in it; without this check the map would
    // get an entry under an empty name.
    if (!variable.isEmpty()) {
        FakeEnvironment[variable.toStdString()] = value.toStdString();
    }
    QCOMPARE(HasGraphicalDisplay(FakeGetEnv), hasDisplay);
}

// The list is asked for only when DISPLAY has a value and QT_QPA_PLATFORM has none. Qt tries the
// platforms of such a list from left to right, so xcb comes before wayland even in a Wayland
// session, provided that DISPLAY is set.
void TWindowRulesTest::platformChoice_data() {
    // The environment as NAME=value words; what the program asks Qt for ("" leaves it to Qt).
    QTest::addColumn<QString>("environment");
    QTest::addColumn<QString>("chosen");
    QTest::newRow("X session") << "DISPLAY=:0"
                               << "xcb;wayland";
    QTest::newRow("Wayland session with XWayland") << "DISPLAY=:0 WAYLAND_DISPLAY=wayland-0"
                                                   << "xcb;wayland";
    QTest::newRow("Wayland session without XWayland") << "WAYLAND_DISPLAY=wayland-0"
                                                      << "";
    QTest::newRow("empty DISPLAY") << "DISPLAY= WAYLAND_DISPLAY=wayland-0"
                                   << "";
    QTest::newRow("user chose wayland") << "DISPLAY=:0 WAYLAND_DISPLAY=wayland-0 QT_QPA_PLATFORM=wayland"
                                        << "";
    QTest::newRow("user chose offscreen") << "DISPLAY=:0 QT_QPA_PLATFORM=offscreen"
                                          << "";
    QTest::newRow("empty choice is none") << "DISPLAY=:0 QT_QPA_PLATFORM="
                                          << "xcb;wayland";
    QTest::newRow("nothing set") << ""
                                 << "";
}

void TWindowRulesTest::platformChoice() {
    QFETCH(QString, environment);
    QFETCH(QString, chosen);
    FakeEnvironment.clear();
    // Splitting an empty string would give one empty word, so empty parts are skipped. Values in
    // the table can't contain spaces, since a space ends the word.
    for (const QString& word : environment.split(u' ', Qt::SkipEmptyParts)) {
        // The split is at the first equals sign: "DISPLAY=:0" gives DISPLAY and ":0", and
        // "QT_QPA_PLATFORM=" gives a variable that is set but empty.
        const qsizetype equals = word.indexOf(u'=');
        FakeEnvironment[word.left(equals).toStdString()] = word.mid(equals + 1).toStdString();
    }
    const char* platforms = ChosenPlatforms(FakeGetEnv);
    // A null answer is compared as an empty string, so the rows with "" accept either.
    QCOMPARE(QString::fromLatin1(platforms ? platforms : ""), chosen);
}

// Starts a QCoreApplication only, so these tests run on a machine without a display. Anything that
// needs a window or a font belongs in another test program.
QTEST_GUILESS_MAIN(TWindowRulesTest)
#include "WindowRulesTest.moc"
