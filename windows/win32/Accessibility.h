#pragma once

#include <string>
#include <windows.h>

// Gives a control the name a screen reader reads for it. False when the system offers no way
// to (the accessibility property service is missing).
bool SetAccessibleName(HWND control, const std::wstring& name);
