#include "Centring.h"
#include "WindowTestSupport.h"

// The first showing centres the main window's outer rectangle, frame included, on the primary
// screen, by the rule both front ends share.
TEST_F(TWin32WindowTest, MainWindowOpensCentredOnThePrimaryScreen) {
    RECT outer;
    GetWindowRect(Form1->Handle(), &outer);
    const Design::TOffset expected =
        Design::CentredOffset(GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN),
                              outer.right - outer.left, outer.bottom - outer.top);
    EXPECT_EQ(outer.left, expected.X);
    EXPECT_EQ(outer.top, expected.Y);
    RECT client;
    GetClientRect(Form1->Handle(), &client);
    // The frame is part of what is centred.
    EXPECT_GT(outer.right - outer.left, client.right);
}
