// main() of every test binary: the environment a test may rely on, whatever its layer.
#include <gtest/gtest.h>
#include <unistd.h>

#include <csignal>
#include <cstdlib>
#include <string>

int main(int argc, char** argv) {
    ::testing::InitGoogleTest(&argc, argv);
    // SDL on its stand-in drivers: no window on a real display, no sound out of the speakers.
    // (ctest's environment for the discovered tests keeps only the first of several variables.)
    setenv("SDL_AUDIODRIVER", "dummy", 1);
    setenv("SDL_VIDEODRIVER", "dummy", 1);
    // The settings the program remembers go to a scratch directory, not the user's.
    const std::string config =
        ::testing::TempDir() + "kablotz-test-config-" + std::to_string(getpid());
    setenv("XDG_CONFIG_HOME", config.c_str(), 1);
    std::signal(SIGPIPE, SIG_IGN);  // as kablotz does: a reader that quits gives EPIPE
    return RUN_ALL_TESTS();
}
