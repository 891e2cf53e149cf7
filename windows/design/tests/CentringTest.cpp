/*
 * Runs CentredOffset over a table of screen and window sizes and compares both axes with the
 * offsets written in each row.
 */
#include "Centring.h"

#include <gtest/gtest.h>

namespace {

struct TCentringCase {
    const char* Name;
    int ScreenWidth, ScreenHeight, OuterWidth, OuterHeight;
    // The expected offset: 650 x 375 on 1024 x 768 leaves 374 and 393, so 187 and 196, the half
    // pixel dropped.
    int X, Y;
};

// clang-format off
const TCentringCase CentringCases[] = {
    {"frame of 8 and 31 on 1024x768", 1024, 768, 657, 405, 183, 181},
    {"odd room rounds down",          1024, 768, 650, 375, 187, 196},
    {"exactly the screen's size",     657, 405, 657, 405, 0, 0},
    {"wider than the screen",         640, 768, 657, 405, 0, 181},
    {"taller than the screen",        1024, 300, 657, 405, 183, 0},
    {"one pixel too wide: not -1",    656, 768, 657, 405, 0, 181},
    {"192 pixels per inch, 4K",       3840, 2160, 1314, 811, 1263, 674},
};
// clang-format on

} // namespace

TEST(Centring, CentresOnTheScreenAndKeepsTheTitleBarOnIt) {
    for (const TCentringCase& c : CentringCases) {
        // Names the row in a failure message, since all rows share one test.
        SCOPED_TRACE(c.Name);
        const Design::TOffset at =
            Design::CentredOffset(c.ScreenWidth, c.ScreenHeight, c.OuterWidth, c.OuterHeight);
        EXPECT_EQ(at.X, c.X);
        EXPECT_EQ(at.Y, c.Y);
    }
}
