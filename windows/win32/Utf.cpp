/*
 * Converts UTF-8 to UTF-16 by measuring first, then filling.
 */
#include "Utf.h"

#include <climits>
#include <windows.h>

std::wstring Utf16(std::string_view utf8) {
    // MultiByteToWideChar fails on size 0 and takes an int.
    if (utf8.empty() || utf8.size() > INT_MAX) {
        return {};
    }
    const int size = static_cast<int>(utf8.size());
    // With an explicit size, no terminator is counted.
    const int length = MultiByteToWideChar(CP_UTF8, 0, utf8.data(), size, nullptr, 0);
    std::wstring text(static_cast<std::size_t>(length), L'\0');
    MultiByteToWideChar(CP_UTF8, 0, utf8.data(), size, text.data(), length);
    return text;
}
