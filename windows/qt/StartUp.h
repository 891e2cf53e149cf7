#pragma once

// Whether a Qt platform plugin can be expected to find a display: a platform was named, or an
// X or Wayland display is set. Without one Qt aborts with a core dump, so the program says why
// and stops on its own instead. getEnv returns nullptr for an unset variable.
bool HasGraphicalDisplay(const char* (*getEnv)(const char* name));

// The platforms to ask Qt for, in order, when the user named none in QT_QPA_PLATFORM: where an
// X server is reachable (DISPLAY set, as XWayland sets it in a Wayland session) X first, so that
// the windows keep their designed places, which a Wayland compositor does not let a program
// choose; Wayland if X fails. nullptr leaves the choice to Qt (the user's, or no X display).
const char* ChosenPlatforms(const char* (*getEnv)(const char* name));

inline constexpr const char* NoDisplayMessage =
    "teclandia: nenhum display gráfico disponível (DISPLAY não definido)\n"
    "teclandia: no graphical display available (DISPLAY is not set)\n";

inline constexpr const char* CannotOpenDisplayMessage =
    "teclandia: não foi possível abrir o display gráfico\n"
    "teclandia: could not open the graphical display\n";

// While the application object is being set up, a fatal error of the window system (a display
// that is set but nobody serves, a dead Wayland socket) makes the program say why and exit with
// status 1 instead of aborting with a core dump. Other messages pass through unchanged.
void CatchStartUpFailure();
// Hands the messages back to the handler that was there before, once the application stands.
void EndStartUpFailureCatch();
