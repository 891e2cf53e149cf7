#include "ErrorBox.h"

#include "ErrorText.h"

#include <QApplication>
#include <QLineEdit>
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
        // The first control is entered as Tab would enter it, so a typing field selects its
        // whole text. The selection is made here as well: while the window is not yet active
        // again, the field only gets its focus-in later, with a reason on which it selects
        // nothing.
        first->setFocus(Qt::TabFocusReason);
        if (auto* field = qobject_cast<QLineEdit*>(first)) {
            field->selectAll();
        }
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
