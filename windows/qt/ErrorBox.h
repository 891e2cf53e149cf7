#pragma once

// The general error box: an error raised by an event handler is shown here and the program
// carries on with the next event.

#include <QString>
#include <exception>

class QWidget;

// The box's text: a full stop is added unless the text is empty or already ends in "." or in a
// character that comes before it (a space, "!", ",").
QString ErrorBoxText(const QString& message);

// Shows the error with the application's name as caption, then gives the focus back.
void ReportError(QWidget* source, const std::exception& error);

// Reactivates window and puts the focus back on previous if it can still take it: a typing field
// keeps its text, caret and selection as they were. Otherwise the first control in tab order that
// can take the focus receives it, and a typing field then selects its whole text. Needed because
// Qt gives neither back by itself without a window manager.
void RestoreFocus(QWidget* window, QWidget* previous);

// The first control in window's tab order that takes the focus by Tab now; nullptr if none.
QWidget* FirstTabControl(QWidget* window);
