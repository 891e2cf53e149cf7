#include "Placement.h"

#include <QGuiApplication>
#include <QRect>
#include <QScreen>
#include <QWidget>
#include <algorithm>

QPoint CentredTopLeft(const QRect& screen, QSize outer) {
    const int x = std::max(0, (screen.width() - outer.width()) / 2);
    const int y = std::max(0, (screen.height() - outer.height()) / 2);
    return screen.topLeft() + QPoint{x, y};
}

void CentreOnPrimaryScreen(QWidget* window) {
    const QScreen* screen = QGuiApplication::primaryScreen();
    if (!screen) {
        return;
    }
    // move() of a window places its frame, so the frame's size is what gets centred.
    window->move(CentredTopLeft(screen->geometry(), window->frameGeometry().size()));
}
