#include "Placement.h"

#include "Centring.h"

#include <QEvent>
#include <QGuiApplication>
#include <QRect>
#include <QScreen>
#include <QTimer>
#include <QWidget>

namespace {

// A window manager adds its frame some time after the window is shown, and the window moves then.
// This watches the window's first moves and centres it again as soon as the frame is known; it
// gives up after a while so that a window the user has moved stays where it is.
class TCentreWhenFramed final : public QObject {
public:
    explicit TCentreWhenFramed(QWidget* window) : QObject(window), Window(window) {
        window->installEventFilter(this);
        QTimer::singleShot(FrameWait, this, [this] { deleteLater(); });
    }

protected:
    bool eventFilter(QObject*, QEvent* event) override {
        const auto type = event->type();
        if ((type == QEvent::Move || type == QEvent::Resize || type == QEvent::Show) &&
            Window->frameGeometry().size() != Window->size()) {
            Window->removeEventFilter(this);
            CentreOnPrimaryScreen(Window);
            deleteLater();
        }
        return false;
    }

private:
    static constexpr int FrameWait = 2000; // ms
    QWidget* Window;
};

} // namespace

QPoint CentredTopLeft(const QRect& screen, QSize outer) {
    const Design::TOffset at =
        Design::CentredOffset(screen.width(), screen.height(), outer.width(), outer.height());
    return screen.topLeft() + QPoint{at.X, at.Y};
}

void CentreOnPrimaryScreen(QWidget* window) {
    const QScreen* screen = QGuiApplication::primaryScreen();
    if (!screen) {
        return;
    }
    // move() of a window places its frame, so the frame's size is what gets centred.
    window->move(CentredTopLeft(screen->geometry(), window->frameGeometry().size()));
}

void CentreOnPrimaryScreenWhenFramed(QWidget* window) {
    CentreOnPrimaryScreen(window);
    if (window->frameGeometry().size() == window->size()) {
        new TCentreWhenFramed(window);
    }
}
