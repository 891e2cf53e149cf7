#pragma once

// Which keyboard events count as a typed character in a typing field. The exercise counts
// exactly the keys that deliver a character: printable ones, Backspace, Enter, Escape and
// Ctrl+letter. Navigation keys, Delete, Tab and Alt/Meta combinations deliver none.

#include <QString>
#include <Qt>

class QKeyEvent;

bool IsLineKeyEvent(int key, Qt::KeyboardModifiers modifiers, const QString& text);
bool IsLineKeyEvent(const QKeyEvent& event);

// Alt+letter (and Meta+letter) types nothing here, though QLineEdit would insert the letter.
// AltGr arrives with GroupSwitchModifier and types its character as usual.
bool IsSwallowedKey(Qt::KeyboardModifiers modifiers, const QString& text);
bool IsSwallowedKey(const QKeyEvent& event);
