#pragma once

// The design and the exercise speak UTF-8; Windows speaks UTF-16.

#include <string>
#include <string_view>

std::wstring Utf16(std::string_view utf8);
