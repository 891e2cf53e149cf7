#include "Unit2.h"

#include "AppIcon.h"
#include "DeferredIcon.h"
#include "DesignFonts.h"

#include <QFrame>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QStyle>

namespace {

QLabel* MakeLabel(QWidget* parent, const char* name, QPoint topLeft, const QString& text) {
    auto* label = new QLabel(text, parent);
    label->setObjectName(QLatin1String(name));
    label->setTextFormat(Qt::PlainText);
    label->move(topLeft);
    label->adjustSize();
    return label;
}

// Wraps at word boundaries within the designed width; the height follows the text.
QLabel* MakeParagraph(QWidget* parent, const char* name, QPoint topLeft, int width,
                      const QString& text) {
    QLabel* label = MakeLabel(parent, name, topLeft, text);
    label->setWordWrap(true);
    label->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    label->setGeometry(topLeft.x(), topLeft.y(), width, label->heightForWidth(width));
    return label;
}

} // namespace

TForm2::TForm2(QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("Form2"));
    setWindowTitle(QStringLiteral("Informações sobre o programa"));
    setWindowIcon(AppIcon());
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                   Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint);
    setFixedSize(374, 250);
    setFont(WindowFont());
    // Placed once here; being marked as moved also keeps QDialog from centring it.
    move(Form2Left, Form2Top);

    Panel1 = new QFrame(this);
    Panel1->setObjectName(QStringLiteral("Panel1"));
    Panel1->setFrameStyle(QFrame::Panel | QFrame::Raised);
    Panel1->setLineWidth(1);
    Panel1->setGeometry(rect());

    BitBtn1 = new QPushButton(QStringLiteral("&Close"), Panel1);
    BitBtn1->setObjectName(QStringLiteral("BitBtn1"));
    // Looked up at the first showing: the window starts hidden.
    BitBtn1->setIcon(DeferredStandardIcon(this, QStyle::SP_DialogCloseButton));
    BitBtn1->setIconSize({18, 18});
    BitBtn1->setGeometry(288, 216, 75, 25);
    // Not the default button: Enter presses it only because it holds the focus.
    BitBtn1->setDefault(false);
    BitBtn1->setAutoDefault(true);
    connect(BitBtn1, &QPushButton::clicked, this, &QDialog::reject);

    Label1 = MakeParagraph(Panel1, "Label1", {40, 16}, 260,
                           QStringLiteral("Para tornar os exercícios  mais interessante, ao "
                                          "digitar, será emitido um som que imita o barulho de "
                                          "uma máquina de escrever."));
    Label2 = MakeParagraph(
        Panel1, "Label2", {40, 64}, 237,
        QStringLiteral("No final de cada lição será mostrado o tempo  em minutos, e a quantidade "
                       "de toques por segundo. Também será exibida uma mensagem na barra de "
                       "status e outra via audio. Se você curte informática e eletrônica, "
                       "visite minha Página: "));
    Label4 = MakeLabel(Panel1, "Label4", {72, 192}, QStringLiteral("Curitiba, junho de 2003"));
    Label5 = MakeLabel(Panel1, "Label5", {112, 168}, QStringLiteral("Equipe TECLANDIA"));
    Label3 = MakeLabel(Panel1, "Label3", {64, 136}, QStringLiteral("www.teclandia.example"));
}

void TForm2::keyPressEvent(QKeyEvent* event) {
    const Qt::KeyboardModifiers mods = event->modifiers() & ~Qt::ShiftModifier;
    if (event->key() == Qt::Key_Escape && mods == Qt::NoModifier) {
        // No cancel button: Escape closes nothing.
        event->accept();
        return;
    }
    if (event->key() == Qt::Key_C && mods == Qt::NoModifier) {
        // The caption's accelerator also works without Alt, as the button holds the focus.
        event->accept();
        BitBtn1->click();
        return;
    }
    QDialog::keyPressEvent(event);
}
