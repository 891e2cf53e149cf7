#pragma once

// The 52 fixed lessons and the entries of the lesson selector.

#include <array>
#include <cstdint>
#include <string_view>

inline constexpr int LessonCount = 52;
inline constexpr int ModelLineLength = 55;

// One lesson. Texts are UTF-8; lengths are counted in characters, not bytes.
struct TLesson {
    int Number;
    std::string_view Line;
    std::string_view Hint;
};

extern const std::array<TLesson, LessonCount> Lessons;

// The lesson shown for a selector entry: entries 0 to 51 are lessons 1 to 52; the blank entry
// (52), no entry (-1) and every other value give none.
const TLesson* LessonForEntry(std::int32_t entryIndex) noexcept;

// The selector's 53 entries in order: "1" to "52", then a single blank.
inline constexpr int SelectorEntryCount = LessonCount + 1;
const std::array<std::string_view, SelectorEntryCount>& SelectorEntryTexts() noexcept;
