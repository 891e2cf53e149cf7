// When the player loads the sound library: not with the program (this test program, like the
// real one, does not link it), not when the player is made, only on Prepare or a request. Its own
// process, so that nothing else has loaded the library before.

#include "PulsePlayer.h"
#include "TestSounds.h"

#include <chrono>
#include <dlfcn.h>
#include <gtest/gtest.h>
#include <stdlib.h>
#include <thread>

namespace {

bool LibraryLoaded() {
    void* library = dlopen("libpulse.so.0", RTLD_NOW | RTLD_NOLOAD);
    if (library != nullptr) {
        dlclose(library);
    }
    return library != nullptr;
}

bool WaitForLibrary() {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (!LibraryLoaded()) {
        if (std::chrono::steady_clock::now() > deadline) {
            return false;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return true;
}

} // namespace

TEST(PulsePlayerLoading, OnlyOnceStartedAndAsked) {
    ASSERT_FALSE(LibraryLoaded()) << "the library came with the program";
    {
        TPulsePlayer unused;
        unused.Start();
        EXPECT_TRUE(unused.Stop(std::chrono::seconds(5)));
    }
    EXPECT_FALSE(LibraryLoaded()) << "a player that was never asked loaded the library";

    // Asked before its thread exists: the request waits for Start, and is not lost.
    TPulsePlayer player(BuiltCueFolder());
    player.Prepare();
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    EXPECT_FALSE(LibraryLoaded()) << "a player had a thread before Start";
    EXPECT_TRUE(player.Start());
    EXPECT_TRUE(player.Start()) << "a second Start is not a no-op";
    EXPECT_TRUE(WaitForLibrary()) << "Prepare made before Start was lost";
    player.Play(scType);
    EXPECT_TRUE(player.Stop(std::chrono::seconds(5)));
    EXPECT_FALSE(player.Start()) << "a stopped player made a thread again";
}

int main(int argc, char** argv) {
    // No server to reach: the test needs only the library.
    setenv("PULSE_SERVER", "unix:/nonexistent/teclandia/native", 1);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
