// The information window: its design, its keys, where it opens, and the way back to the main
// window.

#include "MainWindowFixture.h"
#include "Unit2.h"

#include <QAccessible>
#include <QApplication>
#include <QFrame>
#include <QLabel>
#include <QProxyStyle>
#include <QPushButton>
#include <QStyleFactory>
#include <QTest>
#include <memory>

// Most cases need only the information window; the main window is set up by those that open it
// from there.
class TInfoWindowTest : public QObject, private TMainWindowFixture {
    Q_OBJECT

private Q_SLOTS:
    void init();
    void cleanup();

    void design();
    void closeGlyphIsTheStylesLookedUpWhenFirstDrawn();
    void paragraphs_data();
    void paragraphs();
    void onlyTheCloseButtonTakesFocus();
    void keys_data();
    void keys();
    void opensAtDesignedPlaceThenWhereLeft();
    void informacoesIsModalAndGetsTheFocusBack();
    void clickOnInformacoesFromLine5FinishesFirst();
    void madeAtTheFirstClickThenKept();

private:
    // The controls are found by object name, and findChild gives null if no child of that type
    // bears the name, so design() checks the button before using it.
    QPushButton* CloseButton() const { return Form2->findChild<QPushButton*>("BitBtn1"); }
    QLabel* Label(const char* name) const { return Form2->findChild<QLabel*>(name); }
    void ShowAndWait();

    // Owned by the test case. SetInfoWindow hands the main window a plain pointer to it, so this
    // object has to outlive that window.
    std::unique_ptr<TForm2> Form2;
};

void TInfoWindowTest::init() {
    Form2 = std::make_unique<TForm2>();
}

// The main window goes first, while the information window it may point to still exists. TearDown
// runs after each case, including those that never called SetUp.
void TInfoWindowTest::cleanup() {
    TearDown();
    Form2.reset();
}

// Keyboard focus belongs to the active window, so cases that read focusWidget() or send keys to it
// call this first. Showing alone does not promise activation, hence the explicit request and the
// wait.
void TInfoWindowTest::ShowAndWait() {
    Form2->show();
    Form2->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(Form2.get()));
}

// The window is never shown here: sizes, positions and texts must already be right once the
// constructor has run.
void TInfoWindowTest::design() {
    QCOMPARE(Form2->windowTitle(), QStringLiteral("Informações sobre o programa"));
    QCOMPARE(Form2->size(), QSize(374, 250));
    // Equal limits mean that the user cannot resize the window.
    QCOMPARE(Form2->minimumSize(), Form2->maximumSize());
    const Qt::WindowFlags flags = Form2->windowFlags();
    QVERIFY(flags & Qt::WindowCloseButtonHint);
    QVERIFY(flags & Qt::WindowSystemMenuHint);
    QVERIFY(!(flags & (Qt::WindowMinimizeButtonHint | Qt::WindowMaximizeButtonHint |
                       Qt::WindowContextHelpButtonHint)));
    QVERIFY(!Form2->windowIcon().isNull());
    QVERIFY(!Form2->isVisible());

    auto* panel = Form2->findChild<QFrame*>("Panel1");
    QVERIFY(panel);
    QCOMPARE(panel->geometry(), QRect(0, 0, 374, 250));
    QCOMPARE(panel->frameShadow(), QFrame::Raised);
    QCOMPARE(panel->lineWidth(), 1);

    QPushButton* close = CloseButton();
    QVERIFY(close);
    QCOMPARE(close->text(), QStringLiteral("&Close"));
    // A screen reader reads the caption the user sees.
    QAccessibleInterface* accessible = QAccessible::queryAccessibleInterface(close);
    QVERIFY(accessible);
    // The ampersand in "&Close" only marks the shortcut letter, so it must not appear in the
    // accessible name.
    QCOMPARE(accessible->text(QAccessible::Name), QStringLiteral("Close"));
    QCOMPARE(close->geometry(), QRect(288, 216, 75, 25));
    QCOMPARE(close->iconSize(), QSize(18, 18));
    QVERIFY(!close->icon().isNull());
    QVERIFY(!close->isDefault());

    for (const char* name : {"Label3", "Label4", "Label5"}) {
        QVERIFY(!Label(name)->text().isEmpty());
        // These labels take exactly the size of their text, unlike the two wrapped paragraphs,
        // whose width is fixed.
        QCOMPARE(Label(name)->size(), Label(name)->sizeHint());
    }
    QCOMPARE(Label("Label3")->pos(), QPoint(64, 136));
    QCOMPARE(Label("Label5")->pos(), QPoint(112, 168));
    QCOMPARE(Label("Label4")->pos(), QPoint(72, 192));
}

namespace {

// The application's style, counting its look-ups of the close glyph.
class TCountingStyle : public QProxyStyle {
public:
    using QProxyStyle::QProxyStyle;
    // Once this style is installed for the application, look-ups made through the application's
    // style arrive here. Only the close glyph is counted; each request is then passed on
    // unchanged, so what is drawn stays the same.
    QIcon standardIcon(StandardPixmap which, const QStyleOption* option,
                       const QWidget* widget) const override {
        if (which == SP_DialogCloseButton) {
            ++CloseLookups;
        }
        return QProxyStyle::standardIcon(which, option, widget);
    }
    // Mutable because standardIcon is const and still has to count.
    mutable int CloseLookups = 0;
};

} // namespace

void TInfoWindowTest::closeGlyphIsTheStylesLookedUpWhenFirstDrawn() {
    // The name is kept because setStyle deletes the style it replaces. The old object cannot be
    // put back afterwards, so a new one is created from the name.
    const QString styleName = QApplication::style()->name();
    auto* counting = new TCountingStyle(QStyleFactory::create(styleName));
    QApplication::setStyle(counting);
    {
        // The inner scope destroys the window before the counting style is replaced, so the window
        // lives entirely under that style.
        TForm2 form;
        QPushButton* close = form.findChild<QPushButton*>("BitBtn1");
        QVERIFY(close);
        // Built, laid out and asked whether it has an icon: no look-up yet.
        QVERIFY(!close->icon().isNull());
        QCOMPARE(counting->CloseLookups, 0);

        // The icon is drawn twice, once into a pixmap and once through the button, and the count
        // must still be 1: the glyph is kept after the first drawing.
        const QImage drawn = close->icon().pixmap(18, 18).toImage();
        close->grab();
        QCOMPARE(counting->CloseLookups, 1);
        // This direct call is counted as well, so it has to come after the check of CloseLookups.
        const QImage stock = counting->standardIcon(QStyle::SP_DialogCloseButton, nullptr, nullptr)
                                 .pixmap(18, 18)
                                 .toImage();
        QVERIFY(!stock.isNull());
        QCOMPARE(drawn, stock);
    }
    QApplication::setStyle(QStyleFactory::create(styleName));
}

void TInfoWindowTest::paragraphs_data() {
    QTest::addColumn<QString>("name");
    // Only the position and the width of the box are compared. The height of 0 is a filler, since
    // the real height depends on the font.
    QTest::addColumn<QRect>("box");
    QTest::addColumn<QString>("text");
    // The count catches a decoding error that changed the expected text and the label alike. The
    // first paragraph has three accented letters of two UTF-8 bytes each: read byte by byte it
    // would have 128 characters, not 125.
    QTest::addColumn<int>("characters");
    QTest::newRow("Label1") << "Label1" << QRect(40, 16, 260, 0)
                            << "Para tornar os exercícios  mais interessante, ao digitar, será "
                               "emitido um som que imita o barulho de uma máquina de escrever."
                            << 125;
    QTest::newRow("Label2") << "Label2" << QRect(40, 64, 237, 0)
                            << "No final de cada lição será mostrado o tempo  em minutos, e a "
                               "quantidade de toques por segundo. Também será exibida uma "
                               "mensagem na barra de status e outra via audio. Se você curte "
                               "informática e eletrônica, visite minha Página: "
                            << 228;
}

void TInfoWindowTest::paragraphs() {
    QFETCH(QString, name);
    QFETCH(QRect, box);
    QFETCH(QString, text);
    QFETCH(int, characters);
    QLabel* label = Label(name.toLatin1().constData());
    QCOMPARE(label->text(), text);
    QCOMPARE(label->text().size(), characters);
    QVERIFY(label->wordWrap());
    QCOMPARE(label->pos(), box.topLeft());
    QCOMPARE(label->width(), box.width());
    // Wrapped onto several lines, and tall enough for all of them.
    QCOMPARE(label->height(), label->heightForWidth(box.width()));
    QVERIFY(label->height() >= 2 * label->fontMetrics().height());
    // The last paragraph ends above the address it leads to.
    QVERIFY(label->geometry().bottom() < Label("Label3")->y());
}

void TInfoWindowTest::onlyTheCloseButtonTakesFocus() {
    const QList<QWidget*> children = Form2->findChildren<QWidget*>();
    for (QWidget* child : children) {
        if (child != CloseButton()) {
            // The test is on the Tab bit, which StrongFocus and WheelFocus also contain. A child
            // that took focus by click alone would pass.
            QVERIFY2(!(child->focusPolicy() & Qt::TabFocus), qPrintable(child->objectName()));
        }
    }
    ShowAndWait();
    QCOMPARE(QApplication::focusWidget(), CloseButton());
}

void TInfoWindowTest::keys_data() {
    QTest::addColumn<int>("key");
    QTest::addColumn<int>("modifiers");
    QTest::addColumn<bool>("closes");
    // A plain QDialog rejects on Escape, so this row pins down behaviour that differs from the Qt
    // default.
    QTest::newRow("Escape") << int(Qt::Key_Escape) << int(Qt::NoModifier) << false;
    // The shortcut letter works bare, with Shift and with Alt, but the last row shows that Ctrl+C
    // must leave the window open.
    QTest::newRow("C") << int(Qt::Key_C) << int(Qt::NoModifier) << true;
    QTest::newRow("Shift+C") << int(Qt::Key_C) << int(Qt::ShiftModifier) << true;
    QTest::newRow("Alt+C") << int(Qt::Key_C) << int(Qt::AltModifier) << true;
    QTest::newRow("Enter") << int(Qt::Key_Return) << int(Qt::NoModifier) << true;
    QTest::newRow("keypad Enter") << int(Qt::Key_Enter) << int(Qt::NoModifier) << true;
    QTest::newRow("Space") << int(Qt::Key_Space) << int(Qt::NoModifier) << true;
    QTest::newRow("X") << int(Qt::Key_X) << int(Qt::NoModifier) << false;
    QTest::newRow("Ctrl+C") << int(Qt::Key_C) << int(Qt::ControlModifier) << false;
}

void TInfoWindowTest::keys() {
    QFETCH(int, key);
    QFETCH(int, modifiers);
    QFETCH(bool, closes);
    ShowAndWait();
    // -1 is neither Rejected (0) nor Accepted (1), so finding it unchanged later proves that the
    // signal never came.
    int finished = -1;
    connect(Form2.get(), &QDialog::finished, Form2.get(), [&](int result) { finished = result; });
    QTest::keyClick(QApplication::focusWidget(), Qt::Key(key), Qt::KeyboardModifiers(modifiers));
    if (closes) {
        // Polled, because a key may press the button through an animated click that closes the
        // window only a little later.
        QTRY_VERIFY(!Form2->isVisible());
        QCOMPARE(finished, int(QDialog::Rejected));
    } else {
        QTest::qWait(200); // longer than a button's animated click
        QVERIFY(Form2->isVisible());
        QCOMPARE(finished, -1);
    }
}

void TInfoWindowTest::opensAtDesignedPlaceThenWhereLeft() {
    ShowAndWait();
    // The frame's corner is compared, not the client area's, because move() also places a
    // top-level window by its frame.
    QCOMPARE(Form2->frameGeometry().topLeft(), QPoint(303, 204));
    Form2->move(120, 80);
    CloseButton()->click();
    QVERIFY(!Form2->isVisible());
    ShowAndWait();
    QCOMPARE(Form2->frameGeometry().topLeft(), QPoint(120, 80));
}

void TInfoWindowTest::informacoesIsModalAndGetsTheFocusBack() {
    SetUp();
    Form->SetInfoWindow(Form2.get());
    auto* button2 = Control<QPushButton>("Button2");

    bool wasModal = false;
    QWidget* focusInside = nullptr;
    // Queued before the click because the modal window holds mouseClick until it closes. The timer
    // fires inside that nested event loop, records what it sees and closes the window; without it
    // the click would not return.
    QTimer::singleShot(0, Form2.get(), [&] {
        QTRY_VERIFY(Form2->isVisible());
        QVERIFY(QTest::qWaitForWindowActive(Form2.get()));
        wasModal = QApplication::activeModalWidget() == Form2.get();
        focusInside = QApplication::focusWidget();
        QTest::keyClick(CloseButton(), Qt::Key_Space);
    });
    QTest::mouseClick(button2, Qt::LeftButton);

    QVERIFY(wasModal);
    QCOMPARE(focusInside, CloseButton());
    QVERIFY(!Form2->isVisible());
    QCOMPARE(Form2->frameGeometry().topLeft(), QPoint(303, 204));
    // Polled, since the window system may hand activation back to the main window some time after
    // the dialog has closed.
    QTRY_COMPARE(QApplication::focusWidget(), button2);
    QVERIFY(QApplication::activeWindow() == Form.get());
}

void TInfoWindowTest::clickOnInformacoesFromLine5FinishesFirst() {
    SetUp();
    Form->SetInfoWindow(Form2.get());
    QTest::mouseClick(Edit(5), Qt::LeftButton);
    QCOMPARE(QApplication::focusWidget(), Edit(5));
    // No lesson yet: the time is measured from midnight, and whole hours are dropped.
    TFakeClock::Set(16, 0, 10);

    // Starts at 0, so the check for 1 below also fails if the timer's body never got as far as
    // reading the cues.
    std::size_t cuesWhenShown = 0;
    QTimer::singleShot(0, Form2.get(), [&] {
        QTRY_VERIFY(Form2->isVisible());
        cuesWhenShown = Player.Cues.size();
        Form2->reject();
    });
    QTest::mouseClick(Control<QPushButton>("Button2"), Qt::LeftButton);

    QCOMPARE(cuesWhenShown, std::size_t{1});
    QVERIFY(Control<QLabel>("Label1")->isVisible());
    QCOMPARE(Control<QLabel>("Label1")->text(), QStringLiteral("00:10"));
}

void TInfoWindowTest::madeAtTheFirstClickThenKept() {
    SetUp();
    Form->MakeInfoWindowOnFirstUse();
    // The main window's own information windows: top-level, not the one this test case made.
    const auto infoWindows = [this] {
        QList<TForm2*> found;
        for (QWidget* widget : QApplication::topLevelWidgets()) {
            auto* form = dynamic_cast<TForm2*>(widget);
            // Form2 is a top-level widget too, even while hidden, so it has to be left out by
            // address.
            if (form && form != Form2.get()) {
                found.append(form);
            }
        }
        return found;
    };
    // Asking for a window on first use must not build one yet.
    QVERIFY(infoWindows().isEmpty());

    QList<TForm2*> shown;
    QList<QPoint> shownAt;
    const auto clickAndClose = [&](bool moveAway) {
        // The timer hangs on the main window because the information window does not exist before
        // the first click. Capturing the other locals by reference works because mouseClick
        // returns only after the dialog has closed.
        QTimer::singleShot(0, Form.get(), [&, moveAway] {
            QTRY_VERIFY(QApplication::activeModalWidget() != nullptr);
            auto* form = dynamic_cast<TForm2*>(QApplication::activeModalWidget());
            QVERIFY(form);
            shown.append(form);
            // Noted before the move: the first showing gives the designed place (303, 204), and
            // the second gives (120, 80), where the first one left the window.
            shownAt.append(form->frameGeometry().topLeft());
            QCOMPARE(form->windowTitle(), QStringLiteral("Informações sobre o programa"));
            if (moveAway) {
                form->move(120, 80);
            }
            form->findChild<QPushButton*>("BitBtn1")->click();
        });
        QTest::mouseClick(Control<QPushButton>("Button2"), Qt::LeftButton);
    };
    clickAndClose(true);
    clickAndClose(false);

    // Pointers only compared: a window that was not kept may be gone.
    QCOMPARE(shown.size(), 2);
    QVERIFY(shown[1] == shown[0]);
    // A hidden window still counts among the top-level widgets, so one entry means that the second
    // click built no other.
    QCOMPARE(infoWindows().size(), 1);
    QVERIFY(infoWindows().first() == shown[0]);
    QCOMPARE(shownAt, (QList<QPoint>{QPoint(303, 204), QPoint(120, 80)}));
    QVERIFY(!shown[0]->isVisible());
}

QTEST_MAIN(TInfoWindowTest)
#include "InfoWindowTest.moc"
