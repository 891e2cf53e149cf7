#include "Text.h"

namespace {

bool ContinuesCharacter(unsigned char byte) {
    return (byte & 0xC0) == 0x80;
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

std::string TruncateCharacters(std::string_view utf8, std::size_t count) {
    std::size_t started = 0;
    for (std::size_t i = 0; i < utf8.size(); ++i) {
        if (!ContinuesCharacter(static_cast<unsigned char>(utf8[i])) && started++ == count) {
            return std::string{utf8.substr(0, i)};
        }
    }
    return std::string{utf8};
}
