#include "TypingField.h"

#include "ErrorBox.h"
#include "KeyEvents.h"
#include "PanelCacheStyle.h"
#include "Text.h"

#include <QCoreApplication>
#include <QFocusEvent>
#include <QGuiApplication>
#include <QInputMethodEvent>
#include <QKeyEvent>
#include <QPointer>
#include <QStyleHints>
#include <limits>

namespace {

// One for all the fields, kept by the application: each key repaints the field with the focus.
QStyle* SharedFieldStyle() {
    static QPointer<TPanelCacheStyle> shared;
    if (!shared) {
        shared = TPanelCacheStyle::OfApplicationStyle();
        if (shared) {
            shared->setParent(QCoreApplication::instance());
        }
    }
    return shared;
}

} // namespace

TTypingField::TTypingField(QWidget* parent) : QLineEdit(parent) {
    // The lock at a full line belongs to the exercise; the field itself has no limit.
    setMaxLength(std::numeric_limits<int>::max());
    if (QStyle* style = SharedFieldStyle()) {
        setStyle(style);
    }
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
    if (event->isAccepted()) {
        SincePress.start(); // the line edit has shown its cursor and restarted its blink
    }
}

namespace {

// The line edit's private editor, whose signals ask the line edit for repaints; null if this
// version of Qt has none.
QObject* LineEditor(const QLineEdit& field) {
    for (QObject* child : field.children()) {
        if (qstrcmp(child->metaObject()->className(), "QWidgetLineControl") == 0) {
            return child;
        }
    }
    return nullptr;
}

} // namespace

bool TTypingField::CursorShownSincePress() const {
    if (!SincePress.isValid() || !hasFocus()) {
        return false;
    }
    // The first blink comes half a flash time after the press; a timer may fire a little early.
    const int half = QGuiApplication::styleHints()->cursorFlashTime() / 2;
    return half < 1 || SincePress.elapsed() < half * 4 / 5;
}

void TTypingField::keyReleaseEvent(QKeyEvent* event) {
    // The line edit restarts the cursor's blink on a release too and repaints the cursor. While
    // the cursor is still shown from the press, that repaint draws the same pixels at the cost
    // of a second paint and flush per key, so the editor's request for it is dropped; the blink
    // still restarts from the release.
    QObject* editor = CursorShownSincePress() ? LineEditor(*this) : nullptr;
    const bool wasBlocked = editor && editor->blockSignals(true);
    QLineEdit::keyReleaseEvent(event);
    if (editor) {
        editor->blockSignals(wasBlocked);
    }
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
    SincePress.invalidate();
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
