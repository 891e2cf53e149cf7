#pragma once

#include <QPoint>
#include <QRect>
#include <QSize>

class QWidget;

// Top-left corner that centres a window of the given outer size on a screen, never above or
// left of the screen's origin.
QPoint CentredTopLeft(const QRect& screen, QSize outer);

// Centres window on the primary screen by its outer size (frame included, once it is known).
void CentreOnPrimaryScreen(QWidget* window);

// Centres the window now and, if it has no frame yet, once more as soon as the window manager
// has framed it. Called before the first showing.
void CentreOnPrimaryScreenWhenFramed(QWidget* window);
