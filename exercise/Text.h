#pragma once

#include <cstdint>
#include <string>
#include <string_view>

// Number of characters (code points) in a UTF-8 text: every byte that does not continue a
// sequence starts a character, so malformed input still gives a defined count.
std::int32_t CharacterCount(std::string_view utf8) noexcept;

// The same for a UTF-16 text, as the typing fields hold it: every unit but the second half of a
// surrogate pair starts a character, so a character outside the BMP counts once.
std::int32_t CharacterCount(std::u16string_view utf16) noexcept;

// The first `count` characters of a UTF-8 text, or all of it when it is shorter.
std::string TruncateCharacters(std::string_view utf8, std::size_t count);
