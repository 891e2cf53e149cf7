#pragma once

#include <string>
#include <windows.h>

// What a screen reader reads for a control. The control answers the reader's question for its
// client object (WM_GETOBJECT) with an object of the program's own that wraps the system's
// standard one: the name and description set here are its own, everything else the standard
// object answers. Each is announced to readers already listening when it changes.

// The name read when the control takes the focus.
void SetAccessibleName(HWND control, const std::wstring& name);

// The name is the control's own text, read at each question (a label whose text changes).
void SetAccessibleNameFromText(HWND control);

// The description read after the name; empty for none.
void SetAccessibleDescription(HWND control, const std::wstring& description);

// The program's accessible objects alive now, in every control: what readers still hold.
long AccessibleObjectsAlive();
