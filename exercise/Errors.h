#pragma once

// The only two failures of an exercise. They travel up to the window's event handling, which
// shows their text in the error box and carries on.

#include <stdexcept>

inline constexpr const char* ErrCannotFocus = "Cannot focus a disabled or invisible window";
inline constexpr const char* ErrZeroDivide = "Floating point division by zero";
inline constexpr const char* ErrInvalidOp = "Invalid floating point operation";

class TExerciseError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};
