#pragma once

// One of the five typing fields. It tells its owner about every typed character before the
// character is applied, and about losing the focus to another control of its window.

#include <QElapsedTimer>
#include <QLineEdit>
#include <cstdint>
#include <functional>

class TTypingField : public QLineEdit {
public:
    explicit TTypingField(QWidget* parent);

    // Raised once per typed character, before it reaches the field. If it throws, the error is
    // shown and the character is dropped.
    std::function<void()> OnKeyPress;
    // Raised when the focus moves to another control or to the window itself, not when another
    // window or a popup menu takes it.
    std::function<void()> OnExit;

    // Characters (code points) in the field, so that a character outside the BMP counts once.
    std::int32_t CharacterCount() const;

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void keyReleaseEvent(QKeyEvent* event) override;
    void inputMethodEvent(QInputMethodEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;

private:
    bool RaiseKeyPress();
    bool CursorShownSincePress() const;

    // Since the last key press that restarted the cursor's blink; invalid when there is none.
    QElapsedTimer SincePress;
};

// Whether a loss of focus with this reason leaves the field for good (a Tab, a click, a program
// move) rather than only for a while (another window, a popup menu).
bool IsExitReason(Qt::FocusReason reason);
