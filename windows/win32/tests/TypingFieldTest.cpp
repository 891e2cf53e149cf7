#include "TypingField.h"

#include <gtest/gtest.h>

namespace {

struct TKeyRuleCase {
    const char* Name;
    UINT Message;      // what reaches the field
    WPARAM Character;  // its character or key
    bool Counts;       // a typed character the exercise counts
    bool Swallowed;    // used up by the field, nothing typed
};

// The same rows as the Qt front end's key rule, as Windows delivers them: a character the
// keyboard makes arrives as WM_CHAR, with Alt as WM_SYSCHAR; keys without one stay key messages.
const TKeyRuleCase KeyRuleCases[] = {
    {"letter", WM_CHAR, L'a', true, false},
    {"capital", WM_CHAR, L'A', true, false},
    {"space", WM_CHAR, L' ', true, false},
    {"c cedilla", WM_CHAR, L'ç', true, false},
    {"AltGr euro", WM_CHAR, L'€', true, false},
    {"backspace", WM_CHAR, L'\b', true, false},
    {"enter", WM_CHAR, L'\r', true, false},
    {"escape", WM_CHAR, 0x1b, true, false},
    {"ctrl+v", WM_CHAR, 0x16, true, false},
    {"dead acute alone", WM_DEADCHAR, L'´', false, false},
    {"left", WM_KEYDOWN, VK_LEFT, false, false},
    {"delete", WM_KEYDOWN, VK_DELETE, false, false},
    {"F1", WM_KEYDOWN, VK_F1, false, false},
    {"alt+a", WM_SYSCHAR, L'a', false, true},
    {"alt+shift+a", WM_SYSCHAR, L'A', false, true},
    {"alt+space opens the system menu", WM_SYSCHAR, L' ', false, false},
    {"alt+f4", WM_SYSKEYDOWN, VK_F4, false, false},
};

} // namespace

TEST(Win32KeyRule, CountsAndSwallowsAsTheQtFieldDoes) {
    for (const TKeyRuleCase& c : KeyRuleCases) {
        SCOPED_TRACE(c.Name);
        EXPECT_EQ(IsLineKeyEvent(c.Message, c.Character), c.Counts);
        EXPECT_EQ(IsSwallowedKey(c.Message, c.Character), c.Swallowed);
    }
}
