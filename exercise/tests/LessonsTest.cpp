/*
 * Guards the built-in lesson table and the two functions that serve the lesson selector. The table
 * tests fix the shape of the model lines, the numbering and the exact wording of the hints, so an
 * edit to a text shows up here. The selector tests then tie the zero-based entries to the lessons,
 * which are numbered from 1.
 */
#include "Lessons.h"

#include "Text.h"

#include <gtest/gtest.h>
#include <set>
#include <string>

TEST(Lessons, EveryLineHoldsTheShapeOfAModelLine) {
    for (const TLesson& lesson : Lessons) {
        SCOPED_TRACE(lesson.Number);
        EXPECT_EQ(CharacterCount(lesson.Line), ModelLineLength);
        EXPECT_NE(lesson.Line.front(), ' ');
        EXPECT_NE(lesson.Line.back(), ' ');
        EXPECT_EQ(lesson.Line.find("  "), std::string_view::npos);
        // Bytes from 0x80 up pass, because they belong to accented letters in UTF-8; only control
        // codes and 0x7F are refused.
        for (unsigned char c : lesson.Line) {
            EXPECT_TRUE(c >= 0x20 && c != 0x7F) << "control character " << int{c};
        }
    }
}

TEST(Lessons, AreNumberedInOrder) {
    for (std::size_t k = 0; k < Lessons.size(); ++k) {
        EXPECT_EQ(Lessons[k].Number, static_cast<int>(k) + 1);
    }
}

TEST(Lessons, HintsKeepTheirLengthsAndTheOneTrailingBlank) {
    std::set<std::string_view> distinct;
    int trailingBlanks = 0;
    for (const TLesson& lesson : Lessons) {
        SCOPED_TRACE(lesson.Number);
        const auto length = CharacterCount(lesson.Hint);
        EXPECT_GE(length, 4);
        EXPECT_LE(length, 79);
        EXPECT_NE(lesson.Hint.front(), ' ');
        // Any hint ending in a blank must be this exact text, so a stray blank elsewhere fails at
        // once. The total of 2 catches one that was trimmed.
        if (lesson.Hint.back() == ' ') {
            ++trailingBlanks;
            EXPECT_EQ(lesson.Hint, "Treinando a letra Q ");
        }
        distinct.insert(lesson.Hint);
    }
    EXPECT_EQ(trailingBlanks, 2); // lessons 14 and 15
    EXPECT_EQ(distinct.size(), 25u);
}

// Hints 11 and 34 differ in their opening sentence and final full stop, and hint 47 lacks words of
// the common one. Making them uniform would change both these checks and the number of distinct
// hints.
TEST(Lessons, TextsThatReadAlikeStayDistinct) {
    const std::string_view bothHands = "Nesta lição você deve usar as duas mãos.";
    int withBothHands = 0;
    for (const TLesson& lesson : Lessons) {
        withBothHands += lesson.Hint == bothHands;
    }
    EXPECT_EQ(withBothHands, 25);
    EXPECT_EQ(Lessons[46].Hint, "Nesta lição você usar as duas mão");
    EXPECT_EQ(Lessons[10].Hint, "Após a virgula, use a barra de espaço");
    EXPECT_EQ(Lessons[33].Hint, "Usando a virgula. Após a virgula, use a barra de espaço.");
}

// Each accented letter takes two bytes. This line has 13 of them, so 55 characters fill 68 bytes.
TEST(Lessons, LengthsCountCharactersNotBytes) {
    const TLesson& lesson44 = Lessons[43];
    EXPECT_EQ(lesson44.Line, "tecelão oposição opilação atenção instrução ação canção");
    EXPECT_EQ(CharacterCount(lesson44.Line), 55);
    EXPECT_EQ(lesson44.Line.size(), 68u);
    EXPECT_EQ(CharacterCount(Lessons[13].Hint), 20); // "Treinando a letra Q "
    EXPECT_EQ(CharacterCount(Lessons[18].Hint), 20); // "Treinando a letra P."
    EXPECT_EQ(CharacterCount(Lessons[32].Hint), 79); // the longest
    EXPECT_EQ(Lessons[45].Hint, "Til.");             // the shortest
}

// Entry n leads to lesson n + 1, for 0 to 51. The blank entry 52 and anything outside the list
// give a null pointer, so a caller has to test before use.
TEST(LessonForEntry, MapsSelectorEntriesToLessons) {
    struct TCase {
        std::int32_t Entry;
        int Number; // 0: no lesson
    };
    const TCase cases[] = {{0, 1},  {6, 7},  {51, 52},       {52, 0},
                           {-1, 0}, {53, 0}, {INT32_MIN, 0}, {INT32_MAX, 0}};
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Entry);
        const TLesson* lesson = LessonForEntry(c.Entry);
        if (c.Number == 0) {
            EXPECT_EQ(lesson, nullptr);
        } else {
            ASSERT_NE(lesson, nullptr);
            EXPECT_EQ(lesson->Number, c.Number);
        }
    }
    EXPECT_EQ(LessonForEntry(0)->Line, "pulo pulo pulo pulo pulo pulo pulo pulo pulo pulo pulos");
    EXPECT_EQ(LessonForEntry(0)->Hint, "Nesta lição você deve usar somente a mão direita");
    EXPECT_EQ(LessonForEntry(51)->Hint, "Letra X");
}

TEST(SelectorEntryTexts, AreTheLessonNumbersThenOneBlank) {
    const auto& entries = SelectorEntryTexts();
    ASSERT_EQ(entries.size(), 53u);
    for (int k = 0; k < LessonCount; ++k) {
        EXPECT_EQ(entries[static_cast<std::size_t>(k)], std::to_string(k + 1));
    }
    // The blank sits at index 52, right after the 52 numbers, which is why that entry has no
    // lesson.
    EXPECT_EQ(entries[52], " ");
}
