/*
 * Asks the caller's getEnv for each variable in turn; the first usable one settles the answer.
 */
#include "StartUp.h"

#include <initializer_list>

bool HasGraphicalDisplay(const char* (*getEnv)(const char* name)) {
#if defined(__unix__) && !defined(__APPLE__)
    for (const char* name : {"QT_QPA_PLATFORM", "DISPLAY", "WAYLAND_DISPLAY"}) {
        const char* value = getEnv(name);
        // Set but empty counts as unset.
        if (value && *value) {
            return true;
        }
    }
    return false;
#else
    (void)getEnv;
    return true; // the native platform always has its desktop
#endif
}
