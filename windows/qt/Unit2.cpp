#include "Unit2.h"

#include "AppIcon.h"
#include "DeferredIcon.h"
#include "Design.h"
#include "DesignFonts.h"

#include <QFrame>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QStyle>

namespace {

const Design::TControl& Control(Design::TForm2Control id) {
    return Design::ControlOf(id);
}

QLabel* MakeLabel(QWidget* parent, Design::TForm2Control id) {
    const Design::TControl& design = Control(id);
    auto* label = new QLabel(QString::fromUtf8(design.Text), parent);
    label->setObjectName(QLatin1String(design.Name));
    label->setTextFormat(Qt::PlainText);
    label->move(design.Bounds.Left, design.Bounds.Top);
    label->adjustSize();
    return label;
}

// Wraps at word boundaries within the designed width; the height follows the text.
QLabel* MakeParagraph(QWidget* parent, Design::TForm2Control id) {
    QLabel* label = MakeLabel(parent, id);
    const Design::TRect& bounds = Control(id).Bounds;
    label->setWordWrap(true);
    label->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    label->setGeometry(bounds.Left, bounds.Top, bounds.Width, label->heightForWidth(bounds.Width));
    return label;
}

} // namespace

TForm2::TForm2(QWidget* parent) : QDialog(parent) {
    setObjectName(QLatin1String(Design::Form2.Name));
    setWindowTitle(QString::fromUtf8(Design::Form2.Caption));
    setWindowIcon(AppIcon());
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                   Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint);
    setFixedSize(Design::Form2.ClientWidth, Design::Form2.ClientHeight);
    setFont(WindowFont());
    // Placed once here; being marked as moved also keeps QDialog from centring it.
    move(Design::Form2Left, Design::Form2Top);

    Panel1 = new QFrame(this);
    Panel1->setObjectName(QLatin1String(Control(Design::iwPanel1).Name));
    Panel1->setFrameStyle(QFrame::Panel | QFrame::Raised);
    Panel1->setLineWidth(1);
    Panel1->setGeometry(rect());

    const Design::TControl& close = Control(Design::iwBitBtn1);
    BitBtn1 = new QPushButton(QString::fromUtf8(close.Text), Panel1);
    BitBtn1->setObjectName(QLatin1String(close.Name));
    // Looked up at the first showing: the window starts hidden.
    BitBtn1->setIcon(DeferredStandardIcon(this, QStyle::SP_DialogCloseButton));
    BitBtn1->setIconSize({Design::CloseGlyphSize, Design::CloseGlyphSize});
    BitBtn1->setGeometry(close.Bounds.Left, close.Bounds.Top, close.Bounds.Width,
                         close.Bounds.Height);
    // Not the default button: Enter presses it only because it holds the focus.
    BitBtn1->setDefault(false);
    BitBtn1->setAutoDefault(true);
    connect(BitBtn1, &QPushButton::clicked, this, &QDialog::reject);

    Label1 = MakeParagraph(Panel1, Design::iwLabel1);
    Label2 = MakeParagraph(Panel1, Design::iwLabel2);
    Label4 = MakeLabel(Panel1, Design::iwLabel4);
    Label5 = MakeLabel(Panel1, Design::iwLabel5);
    Label3 = MakeLabel(Panel1, Design::iwLabel3);
}

void TForm2::keyPressEvent(QKeyEvent* event) {
    const Qt::KeyboardModifiers mods = event->modifiers() & ~Qt::ShiftModifier;
    if (event->key() == Qt::Key_Escape && mods == Qt::NoModifier) {
        // No cancel button: Escape closes nothing.
        event->accept();
        return;
    }
    // Qt names letter keys by their upper-case code, as the design does.
    if (event->key() == Design::CloseAccessKey && mods == Qt::NoModifier) {
        // The caption's access key also works without Alt, as the button holds the focus.
        event->accept();
        BitBtn1->click();
        return;
    }
    QDialog::keyPressEvent(event);
}
