#include "TypingField.h"

#include "ErrorBox.h"
#include "KeyEvents.h"
#include "Text.h"

#include <QFocusEvent>
#include <QInputMethodEvent>
#include <QKeyEvent>
#include <limits>

TTypingField::TTypingField(QWidget* parent) : QLineEdit(parent) {
    // The lock at a full line belongs to the exercise; the field itself has no limit.
    setMaxLength(std::numeric_limits<int>::max());
}

std::int32_t TTypingField::CharacterCount() const {
    const QString content = text();
    const QStringView units(content);
    return ::CharacterCount(
        std::u16string_view(units.utf16(), static_cast<std::size_t>(units.size())));
}

bool TTypingField::RaiseKeyPress() {
    if (!OnKeyPress) {
        return true;
    }
    try {
        OnKeyPress();
        return true;
    } catch (const std::exception& error) {
        ReportError(this, error);
        return false;
    }
}

void TTypingField::keyPressEvent(QKeyEvent* event) {
    if (IsSwallowedKey(*event)) {
        event->accept();
        return;
    }
    if (IsLineKeyEvent(*event) && !RaiseKeyPress()) {
        event->accept();
        return;
    }
    // Called directly, so the character also lands when the handler has just locked the field.
    QLineEdit::keyPressEvent(event);
}

void TTypingField::inputMethodEvent(QInputMethodEvent* event) {
    // A dead accent and its letter arrive composed as one commit: one character typed.
    if (!event->commitString().isEmpty() && !RaiseKeyPress()) {
        event->accept();
        return;
    }
    QLineEdit::inputMethodEvent(event);
}

void TTypingField::focusOutEvent(QFocusEvent* event) {
    QLineEdit::focusOutEvent(event);
    if (!OnExit || !IsExitReason(event->reason())) {
        return;
    }
    try {
        OnExit();
    } catch (const std::exception& error) {
        ReportError(this, error);
    }
}

bool IsExitReason(Qt::FocusReason reason) {
    switch (reason) {
    case Qt::ActiveWindowFocusReason:
    case Qt::PopupFocusReason:
    case Qt::MenuBarFocusReason:
        return false;
    default:
        return true;
    }
}
