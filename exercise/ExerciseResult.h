#pragma once

// The end of an exercise: elapsed time, keystrokes per second and the feedback band.

#include "Exercise.h"
#include "SoundCues.h"

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

enum class TFeedbackBand { fbBeginner, fbKeepGoing, fbGood, fbVeryGood, fbExcellent };
using enum TFeedbackBand;

struct TFeedbackRow {
    TFeedbackBand Band;
    TSoundCue Cue;
    std::string_view Message;
};

// One row per band, in band order.
extern const std::array<TFeedbackRow, 5> FeedbackTable;

struct TExerciseResult {
    // Finish time minus StartTime, in days. A finish that reads earlier than the start lies on
    // the next day (the exercise ran across midnight), so one day is added: Elapsed is never
    // negative, and 23:59:30 to 00:00:45 gives 75 s, not the 23 h 58 min 45 s back to the start.
    double Elapsed = 0.0;
    std::string ElapsedText;       // "mm:ss"
    std::int32_t TotalSeconds = 0; // minutes * 60 + seconds, whole hours dropped
    std::int32_t TotalKeys = 0;
    float Rate = 0.0f; // keystrokes per second, single precision on purpose
    std::string RateText;
    TFeedbackBand Band = fbBeginner;
};

struct TElapsed {
    int Minutes = 0;
    int Seconds = 0;
    std::string Text;
};

// Minutes and seconds of elapsed (in days, 0 up to below 1, as FinishExercise measures it); hours
// and the fraction of a second are dropped.
TElapsed FormatElapsed(double elapsed, std::string_view timeSeparator);

// The rate's 15 significant digits, trailing zeros dropped, cut (not rounded) to 4 characters.
// The rate is 0 or keys over whole seconds: from 1/3,599 up to 2^31.
std::string FormatRate(float rate, std::string_view decimalSeparator);

TFeedbackBand BandForRate(float rate) noexcept;

// Runs every time field 5 loses the focus. Throws TExerciseError when no whole second has passed
// (ErrZeroDivide with keys, ErrInvalidOp without); what it showed before that stays shown.
TExerciseResult FinishExercise(const TExercise& exercise, TExerciseView& view);
