#include "Text.h"

std::int32_t CharacterCount(std::string_view utf8) noexcept {
    std::int32_t count = 0;
    for (unsigned char byte : utf8) {
        if ((byte & 0xC0) != 0x80) {
            ++count;
        }
    }
    return count;
}
