#pragma once

// Where a window stands when it is centred on a screen: one rule for every front end.

namespace Design {

struct TOffset {
    int X;
    int Y;
};

// The outer top-left corner, from the screen's own top-left, of a window whose outer size (frame
// and title bar included) is outerWidth x outerHeight, centred on a screen of screenWidth x
// screenHeight: half the room left on each axis, rounded down, and 0 where the window is larger
// than the screen, so that its title bar stays on the screen.
constexpr TOffset CentredOffset(int screenWidth, int screenHeight, int outerWidth,
                                int outerHeight) {
    const int x = (screenWidth - outerWidth) / 2;
    const int y = (screenHeight - outerHeight) / 2;
    return {x > 0 ? x : 0, y > 0 ? y : 0};
}

} // namespace Design
