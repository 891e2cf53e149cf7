#pragma once

// The text of the error box, the same in every front end.

#include <string>
#include <string_view>

namespace Design {

// A full stop is added unless the text is empty or already ends in "." or in a character that
// comes before it (a space, "!", ","). Texts are UTF-8: a last byte of a multi-byte character is
// above "." as its character is, so the rule reads the last byte.
inline std::string ErrorBoxText(std::string_view message) {
    std::string text{message};
    if (!text.empty() && static_cast<unsigned char>(text.back()) > '.') {
        text += '.';
    }
    return text;
}

} // namespace Design
