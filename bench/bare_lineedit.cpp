// The floor for the cost of a key: a window of the main window's size holding one plain
// QLineEdit where the first typing field sits, with the focus in it and nothing listening to it.

#include <QApplication>
#include <QLineEdit>
#include <QScreen>
#include <QWidget>

int main(int argc, char* argv[]) {
    QApplication application(argc, argv);

    QWidget window;
    window.setWindowTitle(QStringLiteral("TECLANDIA"));
    window.setFixedSize(649, 374);

    auto* field = new QLineEdit(&window);
    field->setObjectName(QStringLiteral("Edit1"));
    field->setGeometry(88, 64, 465, 26);
    QFont font = field->font();
    font.setPixelSize(16);
    field->setFont(font);
    field->setFocus();

    if (const QScreen* screen = QGuiApplication::primaryScreen()) {
        window.move(screen->geometry().center() - window.rect().center());
    }
    window.show();

    return QApplication::exec();
}
