// Counting characters the way the exercise does: the model line's in UTF-8, the typing fields'
// in UTF-16 as both front ends hold them. A character outside the BMP counts once in both.

#include "Text.h"

#include <gtest/gtest.h>

TEST(CharacterCount, CountsCodePointsInUtf8AndUtf16Alike) {
    struct TCase {
        const char* Name;
        std::string_view Utf8;
        std::u16string_view Utf16;
        std::int32_t Count;
    };
    const TCase cases[] = {
        {"empty", "", u"", 0},
        {"ASCII", "asdfg", u"asdfg", 5},
        {"accents", "ação é", u"ação é", 6},
        {"a dead key's composed letter", "\xC3\xA3", u"\u00E3", 1},
        {"letter and combining accent", "a\xCC\x83", u"a\u0303", 2},
        {"outside the BMP", "a\xF0\x9F\x8E\xB5z", u"a\U0001F3B5z", 3},
        {"two outside the BMP", "\xF0\x9F\x8E\xB5\xF0\x9F\x8E\xB6", u"\U0001F3B5\U0001F3B6", 2},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        EXPECT_EQ(CharacterCount(c.Utf8), c.Count);
        EXPECT_EQ(CharacterCount(c.Utf16), c.Count);
    }
}

TEST(CharacterCount, MalformedTextStillGivesADefinedCount) {
    // A lone lead counts as a character, a lone continuation does not.
    EXPECT_EQ(CharacterCount(std::string_view("a\xC3")), 2);
    EXPECT_EQ(CharacterCount(std::string_view("a\x83")), 1);
    const char16_t loneHigh[] = {u'a', 0xD83C};
    const char16_t loneLow[] = {u'a', 0xDFB5};
    EXPECT_EQ(CharacterCount(std::u16string_view(loneHigh, 2)), 2);
    EXPECT_EQ(CharacterCount(std::u16string_view(loneLow, 2)), 1);
}

TEST(TruncateCharacters, KeepsWholeCharacters) {
    struct TCase {
        std::string_view Text;
        std::size_t Count;
        std::string_view Expected;
    };
    const TCase cases[] = {
        {"1.79", 3, "1.7"},
        {"ação", 2, "aç"},
        {"a\xF0\x9F\x8E\xB5z", 2, "a\xF0\x9F\x8E\xB5"},
        {"curto", 10, "curto"},
        {"", 3, ""},
        {"abc", 0, ""},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Text);
        EXPECT_EQ(TruncateCharacters(c.Text, c.Count), c.Expected);
    }
}
