#include "ExerciseResult.h"

#include "Clock.h"
#include "DecimalDigits.h"
#include "Errors.h"
#include "RegionalSettings.h"
#include "Text.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <limits>

const std::array<TFeedbackRow, 5> FeedbackTable{{
    {fbBeginner, scHand, "Calma, calma. Não corte suas mãos, continue praticando :) "},
    {fbKeepGoing, scRedLert, "Não desanime.Continue praticando e terá bons resultados"},
    {fbGood, scAlert, "Bom. Mas pode ser melhor,continue praticando"},
    {fbVeryGood, scCongrats, "Muito bom, parabens"},
    {fbExcellent, scApplause, "Ótimo,Parabens"},
}};

namespace {

constexpr double MillisecondsPerDay = 86'400'000.0;
constexpr long long MillisecondsPerHour = 3'600'000;
constexpr int SignificantDigits = 15;
constexpr std::size_t RateTextLength = 4;

std::string TwoDigits(int value) {
    char text[3];
    std::snprintf(text, sizeof text, "%02d", value);
    return text;
}

std::int32_t SumOfCounts(const TExercise& exercise) noexcept {
    long long sum = 0;
    for (std::int32_t count : exercise.LineCounts) {
        sum += count;
    }
    // The counts are field lengths, never negative. Five of them cannot pass 2^31 in practice;
    // saturate rather than wrap, so that the rate never turns negative.
    return static_cast<std::int32_t>(
        std::min<long long>(sum, std::numeric_limits<std::int32_t>::max()));
}

} // namespace

TElapsed FormatElapsed(double elapsed, std::string_view timeSeparator) {
    // Both clock readings are whole milliseconds, so rounding recovers their exact difference.
    const auto ms = static_cast<long long>(std::round(elapsed * MillisecondsPerDay));
    const long long msInHour = ms % MillisecondsPerHour; // whole hours are dropped
    TElapsed result;
    result.Minutes = static_cast<int>(msInHour / 60'000);
    result.Seconds = static_cast<int>(msInHour % 60'000 / 1'000);
    result.Text = TwoDigits(result.Minutes);
    result.Text += timeSeparator;
    result.Text += TwoDigits(result.Seconds);
    return result;
}

std::string FormatRate(float rate, std::string_view decimalSeparator) {
    const double value = rate; // widened exactly
    std::string text;
    TDecimalDigits decimal = RoundToSignificant(ExactDecimalDigits(value), SignificantDigits);
    const std::string& digits = decimal.Digits;
    const int e = decimal.Exponent;
    if (digits.empty()) {
        text += '0';
    } else if (e >= 1) {
        const auto whole = static_cast<std::size_t>(e);
        if (digits.size() <= whole) {
            text += digits;
            text.append(whole - digits.size(), '0');
        } else {
            text.append(digits, 0, whole);
            text += decimalSeparator;
            text.append(digits, whole);
        }
    } else {
        text += '0';
        text += decimalSeparator;
        text.append(static_cast<std::size_t>(-e), '0');
        text += digits;
    }
    // Cut, not rounded; the separator may be a multi-byte character, so cut by characters.
    return TruncateCharacters(text, RateTextLength);
}

TFeedbackBand BandForRate(float rate) noexcept {
    if (rate < 1.0f) {
        return fbBeginner;
    }
    if (rate < 2.0f) {
        return fbKeepGoing;
    }
    if (rate < 3.0f) {
        return fbGood;
    }
    if (rate < 4.0f) {
        return fbVeryGood;
    }
    return fbExcellent;
}

TExerciseResult FinishExercise(const TExercise& exercise, TExerciseView& view) {
    const TRegionalSeparators& separators = RegionalSeparators();
    TExerciseResult result;
    const double finish = TimeOfDay();
    result.Elapsed = finish - exercise.StartTime;
    // Across midnight the finish reads as earlier than the start. Taken as it is, a lesson from
    // 23:59:30 to 00:00:45 would show 58:45 (the 23 h 58 min 45 s back to the start, hours
    // dropped), a plainly wrong time and rate for 75 s of typing. So the finish counts as the
    // next day: one day is added and it shows 01:15.
    if (finish < exercise.StartTime) {
        result.Elapsed += 1.0;
    }
    TElapsed elapsed = FormatElapsed(result.Elapsed, separators.Time);
    result.ElapsedText = std::move(elapsed.Text);
    view.SetElapsedText(result.ElapsedText);
    result.TotalSeconds = elapsed.Minutes * 60 + elapsed.Seconds;
    result.TotalKeys = SumOfCounts(exercise);
    if (result.TotalSeconds == 0) {
        throw TExerciseError(result.TotalKeys != 0 ? ErrZeroDivide : ErrInvalidOp);
    }
    result.Rate = static_cast<float>(static_cast<double>(result.TotalKeys) /
                                     static_cast<double>(result.TotalSeconds));
    result.RateText = FormatRate(result.Rate, separators.Decimal);
    view.SetRateText(result.RateText);
    view.SetResultVisible(true);
    view.SetStatusMessage("");
    result.Band = BandForRate(result.Rate);
    const TFeedbackRow& row = FeedbackTable[static_cast<std::size_t>(result.Band)];
    PlayCue(row.Cue);
    view.SetStatusMessage(row.Message);
    return result;
}
