#pragma once

#include <string>
#include <windows.h>

// Gives a control the name a screen reader reads for it. False when the system offers no way
// to (the accessibility property service is missing).
bool SetAccessibleName(HWND control, const std::wstring& name);

// Gives a control the description a screen reader reads after its name; false as above.
bool SetAccessibleDescription(HWND control, const std::wstring& description);
