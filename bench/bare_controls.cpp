// The floor for start-up with the main window's kinds of controls: a plain Qt Widgets window of
// its size and caption holding five line edits, an editable combo box of 52 entries, labels,
// two buttons and a status bar, written the way any Qt program would, with no icon, no sound
// and nothing of the program's own. What TECLANDIA costs beyond this is its own doing.

#include <QApplication>
#include <QComboBox>
#include <QFont>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScreen>
#include <QStatusBar>
#include <QWidget>

int main(int argc, char* argv[]) {
    QApplication application(argc, argv);

    QWidget window;
    window.setWindowTitle(QStringLiteral("TECLANDIA"));
    window.setFixedSize(649, 374);

    QFont font(QStringLiteral("Arial"));
    font.setPixelSize(16);

    auto* combo = new QComboBox(&window);
    combo->setEditable(true);
    for (int lesson = 1; lesson <= 52; ++lesson) {
        combo->addItem(QStringLiteral("Aula %1").arg(lesson));
    }
    combo->setCurrentIndex(-1);
    combo->setEditText(QStringLiteral("Aulas"));
    combo->setGeometry(16, 24, 60, 21);

    auto* modelLine =
        new QLabel(QStringLiteral("CLICK NO BOTÃO AO LADO PARA ESCOLHER A AULA"), &window);
    modelLine->setFont(font);
    modelLine->move(96, 24);
    modelLine->adjustSize();

    for (int line = 0; line < 5; ++line) {
        auto* field = new QLineEdit(&window);
        field->setFont(font);
        field->setGeometry(88, 64 + 32 * line, 465, 26);
    }

    auto* address = new QLabel(QStringLiteral("www.teclandia.example"), &window);
    address->setFont(font);
    address->move(184, 240);
    address->adjustSize();

    auto* quit = new QPushButton(QStringLiteral("Sair"), &window);
    quit->setGeometry(400, 280, 97, 41);
    auto* info = new QPushButton(QStringLiteral("Informações"), &window);
    info->setGeometry(536, 280, 97, 41);

    auto* status = new QStatusBar(&window);
    status->setSizeGripEnabled(false);
    status->showMessage(QStringLiteral("TECLANDIA 1.0"));
    status->setGeometry(0, 349, 649, 25);

    if (const QScreen* screen = QGuiApplication::primaryScreen()) {
        window.move(screen->geometry().center() - window.rect().center());
    }
    window.show();

    return QApplication::exec();
}
