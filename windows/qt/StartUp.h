#pragma once

// Whether a Qt platform plugin can be expected to find a display: a platform was named, or an
// X or Wayland display is set. Without one Qt aborts with a core dump, so the program says why
// and stops on its own instead. getEnv returns nullptr for an unset variable.
bool HasGraphicalDisplay(const char* (*getEnv)(const char* name));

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
