#pragma once

// Reads the user's decimal and time separators from a locale and hands them to the exercise.

#include <QString>

class QLocale;

// The text between the hour and the minute fields of a Qt time format ("HH:mm" gives ":"),
// quotes removed; empty when there is no such text.
QString TimeSeparatorOf(const QString& timeFormat);

void ApplyRegionalSettings(const QLocale& locale);
