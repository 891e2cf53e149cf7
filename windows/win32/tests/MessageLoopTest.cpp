// The message loop's first idle moment, where the program starts its sound thread: by then the
// shown window has been painted and what was posted before has been handled, and it comes once.

#include "Win32Form.h"

#include <gtest/gtest.h>
#include <windows.h>

namespace {

struct TSeen {
    int Painted = 0;
    int Posted = 0;
};

TSeen Seen;

// WM_APP with wParam 1 ends the loop with exit code 7.
LRESULT CALLBACK CountingProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_PAINT) {
        PAINTSTRUCT paint;
        BeginPaint(window, &paint);
        EndPaint(window, &paint);
        ++Seen.Painted;
        return 0;
    }
    if (message == WM_APP) {
        ++Seen.Posted;
        if (wParam == 1) {
            PostQuitMessage(7);
        }
        return 0;
    }
    return DefWindowProcW(window, message, wParam, lParam);
}

class Win32MessageLoop : public ::testing::Test {
protected:
    void SetUp() override {
        Seen = {};
        WNDCLASSEXW windowClass{};
        windowClass.cbSize = sizeof windowClass;
        windowClass.lpfnWndProc = CountingProc;
        windowClass.hInstance = GetModuleHandleW(nullptr);
        windowClass.lpszClassName = L"TeclandiaLoopTest";
        RegisterClassExW(&windowClass);
        Window = CreateWindowExW(0, windowClass.lpszClassName, L"loop", WS_OVERLAPPEDWINDOW, 10, 10,
                                 200, 100, nullptr, nullptr, windowClass.hInstance, nullptr);
        ASSERT_NE(Window, nullptr);
        ShowWindow(Window, SW_SHOWNORMAL);
    }
    void TearDown() override { DestroyWindow(Window); }

    HWND Window = nullptr;
};

} // namespace

TEST_F(Win32MessageLoop, FirstIdleComesAfterThePaintAndThePostedMessagesAndOnlyOnce) {
    for (int i = 0; i < 3; ++i) {
        PostMessageW(Window, WM_APP, 0, 0);
    }
    int calls = 0;
    TSeen atIdle;
    const int exitCode = RunMessageLoop([&] {
        ++calls;
        atIdle = Seen;
        // Handled after the hook; the loop must not run it again when the queue empties again.
        PostMessageW(Window, WM_APP, 0, 0);
        PostMessageW(Window, WM_APP, 1, 0);
    });
    EXPECT_EQ(exitCode, 7);
    EXPECT_EQ(calls, 1);
    EXPECT_GE(atIdle.Painted, 1) << "the hook ran before the window was painted";
    EXPECT_EQ(atIdle.Posted, 3) << "the hook ran before the posted messages were handled";
    EXPECT_EQ(Seen.Posted, 5);
}

TEST_F(Win32MessageLoop, AQuitBeforeTheFirstIdleEndsTheLoopWithoutTheHook) {
    PostQuitMessage(3);
    int calls = 0;
    EXPECT_EQ(RunMessageLoop([&] { ++calls; }), 3);
    EXPECT_EQ(calls, 0);
}
