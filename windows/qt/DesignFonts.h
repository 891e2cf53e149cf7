#pragma once

// The fonts and colours of the design. Heights are in pixels (the em height), as designed at 96
// pixels per inch.

#include <QColor>
#include <QFont>

inline constexpr const char* ArialFace = "Arial";
inline constexpr const char* WindowFace = "MS Sans Serif";
inline constexpr int WindowFontHeight = 11;

inline const QColor Navy{0, 0, 128};
inline const QColor Red{255, 0, 0};
inline const QColor Silver{192, 192, 192};

// Registers clean stand-ins for faces this system may lack. Safe to call more than once.
void InstallFontSubstitutes();

QFont DesignFont(const char* face, int pixelHeight, bool bold = false);

// The font of both windows and of every control that names none of its own.
QFont WindowFont();
