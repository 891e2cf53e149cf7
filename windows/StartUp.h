#pragma once

// Whether a Qt platform plugin can be expected to find a display: a platform was named, or an
// X or Wayland display is set. Without one Qt aborts with a core dump, so the program says why
// and stops on its own instead. getEnv returns nullptr for an unset variable.
bool HasGraphicalDisplay(const char* (*getEnv)(const char* name));

inline constexpr const char* NoDisplayMessage =
    "teclandia: nenhum display gráfico disponível (DISPLAY não definido)\n"
    "teclandia: no graphical display available (DISPLAY is not set)\n";
