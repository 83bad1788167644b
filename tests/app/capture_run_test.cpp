#include "app/capture_run.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "app/run_options.h"
#include "fixtures.h"
#include "show/log.h"
#include "show_data.h"

// With sound the parts follow the module rendered in lock-step with the pictures: the first
// Saabcrash frame is the first one drawn at or after 4 x 3.84 s of music.
TEST(CaptureRun, PartsChangeOnTheModulesOrders) {
    fixtures::TempDir dir;
    fixtures::WriteShowData(dir.Path() / "data");
    int frames = 0;
    int musicStart = -1;
    int saabFirst = -1;
    // The capture goes into a staging directory beside "out" until it is complete.
    auto staged = [&] {
        for (const auto& entry : std::filesystem::directory_iterator(dir.Path())) {
            if (entry.path().filename().string().rfind(".out.partial-", 0) == 0)
                return static_cast<int>(std::distance(std::filesystem::directory_iterator(entry),
                                                      std::filesystem::directory_iterator{}));
        }
        return 0;
    };
    Log log;
    log.AddObserver([&](const std::string& line) {
        frames = staged() - 1;  // audio.wav is there from the start
        if (line == "Playing music") musicStart = frames;
        if (line == "Starting Saabcrash tiled-part") saabFirst = frames;
    });
    DemoSettings settings;
    settings.mixRate = 22050;
    RunOptions options;
    options.dataDir = dir.Str();
    options.capturePath = (dir.Path() / "out").string();
    options.fps = 10;
    options.scale = 1;
    testing::internal::CaptureStderr();
    const int code = RunCapture(settings, options, log);
    testing::internal::GetCapturedStderr();
    EXPECT_EQ(code, 0);
    ASSERT_GE(musicStart, 0);
    // Frame k after the music start shows k / 10 s of music; order 4 starts at 15.36 s.
    EXPECT_EQ(saabFirst - musicStart, 154);
}
