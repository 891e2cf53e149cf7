#include "KeyEvents.h"

#include <QKeyEvent>

namespace {

bool HasAltOrMeta(Qt::KeyboardModifiers modifiers) {
    return (modifiers & (Qt::AltModifier | Qt::MetaModifier)) &&
           !(modifiers & Qt::GroupSwitchModifier);
}

bool IsControlCharacter(QChar c) {
    return c.unicode() < 0x20 || c.unicode() == 0x7f;
}

// Qt numbers the keys that have no character of their own from 0x01000000 on.
constexpr int FirstNonCharacterKey = 0x01000000;

} // namespace

bool IsLineKeyEvent(int key, Qt::KeyboardModifiers modifiers, const QString& text) {
    if (HasAltOrMeta(modifiers)) {
        return false;
    }
    switch (key) {
    case Qt::Key_Backspace:
    case Qt::Key_Return:
    case Qt::Key_Enter:
    case Qt::Key_Escape:
        return true;
    case Qt::Key_Tab:
    case Qt::Key_Backtab:
    case Qt::Key_Delete:
        return false;
    default:
        break;
    }
    if (modifiers & Qt::ControlModifier) {
        // Ctrl+letter delivers a control character; the X server sends it as text, other
        // platforms send the letter itself.
        if (key >= Qt::Key_A && key <= Qt::Key_Z) {
            return true;
        }
        return !text.isEmpty() && IsControlCharacter(text.front());
    }
    if (key >= FirstNonCharacterKey && key != Qt::Key_unknown) {
        return false;
    }
    return !text.isEmpty() && !IsControlCharacter(text.front());
}

bool IsLineKeyEvent(const QKeyEvent& event) {
    return IsLineKeyEvent(event.key(), event.modifiers(), event.text());
}

bool IsSwallowedKey(Qt::KeyboardModifiers modifiers, const QString& text) {
    return HasAltOrMeta(modifiers) && !text.isEmpty() && !IsControlCharacter(text.front());
}

bool IsSwallowedKey(const QKeyEvent& event) {
    return IsSwallowedKey(event.modifiers(), event.text());
}
