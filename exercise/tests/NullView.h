#pragma once

// A view that ignores everything but the elapsed text, for driving FinishExercise in bulk.

#include "Exercise.h"

#include <string>

class TNullView final : public TExerciseView {
public:
    void SetModelLine(std::string_view) override {}
    void ClearLine(int) override {}
    void SetLineEnabled(int, bool) override {}
    void FocusLine(int) override {}
    std::int32_t LineLength(int) override { return 0; }
    void SetStatusMessage(std::string_view) override {}
    void SetElapsedText(std::string_view text) override { ElapsedText = text; }
    void SetRateText(std::string_view) override {}
    void SetResultVisible(bool) override {}

    std::string ElapsedText;
};
