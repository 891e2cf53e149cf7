/*
 * Counts and cuts texts by finding the units that start a character, without decoding or
 * validating them.
 */
#include "Text.h"

namespace {

// Continuation bytes are 10xxxxxx: of "é" (C3 A9) only C3 counts.
bool ContinuesCharacter(unsigned char byte) {
    return (byte & 0xC0) == 0x80;
}

bool ContinuesCharacter(char16_t unit) {
    return unit >= 0xDC00 && unit <= 0xDFFF; // a low surrogate
}

} // namespace

std::int32_t CharacterCount(std::string_view utf8) noexcept {
    std::int32_t count = 0;
    for (unsigned char byte : utf8) {
        if (!ContinuesCharacter(byte)) {
            ++count;
        }
    }
    return count;
}

std::int32_t CharacterCount(std::u16string_view utf16) noexcept {
    std::int32_t count = 0;
    for (char16_t unit : utf16) {
        if (!ContinuesCharacter(unit)) {
            ++count;
        }
    }
    return count;
}

std::string TruncateCharacters(std::string_view utf8, std::size_t count) {
    std::size_t started = 0;
    for (std::size_t i = 0; i < utf8.size(); ++i) {
        // `started` moves only at a character start, so the cut never splits one: "aéb" with count
        // 2 stops at byte 3 and gives "aé".
        if (!ContinuesCharacter(static_cast<unsigned char>(utf8[i])) && started++ == count) {
            return std::string{utf8.substr(0, i)};
        }
    }
    return std::string{utf8};
}
