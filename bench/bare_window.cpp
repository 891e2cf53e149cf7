// The floor for start-up time and memory: an empty Qt Widgets window of the main window's size
// and caption, centred on the screen like it, with nothing else in it. With --text it shows one
// line in the main window's model-line font, the floor for any window that shows text.

#include <QApplication>
#include <QFont>
#include <QLabel>
#include <QScreen>
#include <QWidget>
#include <cstring>

int main(int argc, char* argv[]) {
    QApplication application(argc, argv);

    QWidget window;
    window.setWindowTitle(QStringLiteral("TECLANDIA"));
    window.setFixedSize(649, 374);
    if (argc > 1 && std::strcmp(argv[1], "--text") == 0) {
        auto* label =
            new QLabel(QStringLiteral("CLICK NO BOTÃO AO LADO PARA ESCOLHER A AULA"), &window);
        QFont font(QStringLiteral("Arial"));
        font.setPixelSize(16);
        label->setFont(font);
        label->move(96, 24);
    }
    if (const QScreen* screen = QGuiApplication::primaryScreen()) {
        window.move(screen->geometry().center() - window.rect().center());
    }
    window.show();

    return QApplication::exec();
}
