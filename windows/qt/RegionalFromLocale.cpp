/*
 * Takes the text between hour and minute from a locale's short time format and passes it on as
 * UTF-8 with the decimal point.
 */
#include "RegionalFromLocale.h"

#include "RegionalSettings.h"

#include <QLocale>

QString TimeSeparatorOf(const QString& timeFormat) {
    const auto isHour = [](QChar c) { return c == QLatin1Char('h') || c == QLatin1Char('H'); };
    qsizetype i = 0;
    while (i < timeFormat.size() && !isHour(timeFormat[i])) {
        ++i;
    }
    while (i < timeFormat.size() && isHour(timeFormat[i])) {
        ++i;
    }
    // For "HH'h'mm" the scan starts at the first quote, drops both quotes and returns "h".
    QString separator;
    for (; i < timeFormat.size() && timeFormat[i] != QLatin1Char('m'); ++i) {
        if (timeFormat[i] != QLatin1Char('\'')) {
            separator += timeFormat[i];
        }
    }
    // With no minute field, the text gathered merely trails the hour, so it is discarded.
    if (i == timeFormat.size()) {
        return {};
    }
    return separator;
}

void ApplyRegionalSettings(const QLocale& locale) {
    const QByteArray decimal = locale.decimalPoint().toUtf8();
    const QByteArray time = TimeSeparatorOf(locale.timeFormat(QLocale::ShortFormat)).toUtf8();
    SetRegionalSeparators({decimal.constData(), static_cast<std::size_t>(decimal.size())},
                          {time.constData(), static_cast<std::size_t>(time.size())});
}
