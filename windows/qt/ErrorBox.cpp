#include "ErrorBox.h"

#include "ErrorText.h"

#include <QApplication>
#include <QMessageBox>
#include <QPointer>
#include <QWidget>

namespace {

bool CanTakeTabFocus(const QWidget* window, const QWidget* widget) {
    return widget != window && widget->window() == window && !widget->focusProxy() &&
           widget->isEnabled() && widget->isVisibleTo(window) &&
           (widget->focusPolicy() & Qt::TabFocus);
}

} // namespace

QString ErrorBoxText(const QString& message) {
    return QString::fromStdString(Design::ErrorBoxText(message.toStdString()));
}

QWidget* FirstTabControl(QWidget* window) {
    for (QWidget* w = window->nextInFocusChain(); w && w != window; w = w->nextInFocusChain()) {
        if (CanTakeTabFocus(window, w)) {
            return w;
        }
    }
    return nullptr;
}

void RestoreFocus(QWidget* window, QWidget* previous) {
    window->activateWindow();
    if (previous && CanTakeTabFocus(window, previous)) {
        previous->setFocus(Qt::ActiveWindowFocusReason);
    } else if (QWidget* first = FirstTabControl(window)) {
        first->setFocus(Qt::OtherFocusReason);
    }
}

void ReportError(QWidget* source, const std::exception& error) {
    QWidget* window = source->window();
    QPointer<QWidget> previous = QApplication::focusWidget();
    if (!previous || previous->window() != window) {
        previous = window->focusWidget();
    }
    QMessageBox box(QMessageBox::Critical, QCoreApplication::applicationName(),
                    ErrorBoxText(QString::fromUtf8(error.what())), QMessageBox::Ok, window);
    box.setTextFormat(Qt::PlainText);
    box.exec();
    RestoreFocus(window, previous);
}
