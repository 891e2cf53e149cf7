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

TEST(PulsePlayerLoading, OnlyOnPrepareOrARequest) {
    ASSERT_FALSE(LibraryLoaded()) << "the library came with the program";
    {
        TPulsePlayer unused;
        EXPECT_TRUE(unused.Stop(std::chrono::seconds(5)));
    }
    EXPECT_FALSE(LibraryLoaded()) << "a player that was never asked loaded the library";

    TPulsePlayer player(BuiltCueFolder());
    player.Prepare();
    EXPECT_TRUE(WaitForLibrary()) << "Prepare did not load the library";
    player.Play(scType);
    EXPECT_TRUE(player.Stop(std::chrono::seconds(5)));
}

int main(int argc, char** argv) {
    // No server to reach: the test needs only the library.
    setenv("PULSE_SERVER", "unix:/nonexistent/teclandia/native", 1);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
