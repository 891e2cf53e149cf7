#pragma once

// The design's fonts and colours as Qt has them.

#include "Design.h"

#include <QColor>
#include <QFont>

// Registers clean stand-ins for faces this system may lack. Safe to call more than once.
void InstallFontSubstitutes();

QFont DesignFont(const Design::TFont& font);

// The font of both windows and of every control that names none of its own.
QFont WindowFont();

QColor DesignColour(const Design::TRgb& colour);
