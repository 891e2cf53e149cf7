// Any two clock readings: the elapsed text of a finished exercise must equal the reference's,
// and the exercise fails exactly when no whole second has passed.

#include "Clock.h"
#include "Errors.h"
#include "ExerciseResult.h"
#include "NullView.h"
#include "ReferenceFormat.h"

#include <cstdint>
#include <cstdlib>

namespace {

// A clock source is a plain function pointer and carries no state, so the reading it returns has
// to live outside it.
double Finish = 0.0;
double ReadFinish() {
    return Finish;
}

TClockReading ReadingFrom(const std::uint8_t* data) {
    // Little-endian, wrapped to one day so that every input is a valid time: 3,661,001 ms reads as
    // 1:01:01.001. The top byte is widened first because shifting it by 24 could overflow an int.
    const std::uint32_t ms =
        (data[0] | data[1] << 8 | data[2] << 16 | std::uint32_t{data[3]} << 24) % 86'400'000u;
    return {static_cast<int>(ms / 3'600'000), static_cast<int>(ms / 60'000 % 60),
            static_cast<int>(ms / 1'000 % 60), static_cast<int>(ms % 1'000)};
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    // Four bytes for each reading and one for the first field's count.
    if (size < 9) {
        return 0;
    }
    const TClockReading start = ReadingFrom(data);
    const TClockReading finish = ReadingFrom(data + 4);
    TExercise exercise;
    exercise.LineCounts = {data[8], 0, 0, 0, 54};
    exercise.StartTime = TimeOfDayAt(start.Hours, start.Minutes, start.Seconds, start.Milliseconds);
    Finish = TimeOfDayAt(finish.Hours, finish.Minutes, finish.Seconds, finish.Milliseconds);
    SetTimeOfDaySource(&ReadFinish);
    const std::string expected = ReferenceElapsedText(start, finish, ":");
    TNullView view;
    try {
        const TExerciseResult result = FinishExercise(exercise, view);
        // FormatElapsed drops whole hours, so readings exactly one hour apart also count as 00:00
        // and have to throw.
        if (result.ElapsedText != expected || expected == "00:00") {
            std::abort();
        }
    } catch (const TExerciseError&) {
        if (expected != "00:00") {
            std::abort();
        }
    }
    return 0;
}
