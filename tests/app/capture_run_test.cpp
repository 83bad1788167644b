#include "app/capture_run.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "app/run_options.h"
#include "fixtures.h"
#include "parse_quietly.h"
#include "show/log.h"
#include "show/stage.h"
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

// --from, --to and --part cut a capture to a range of the music; their bad values are refused
// as they are for --bench, naming the option.
TEST(CaptureRun, TakesARangeOfTheMusic) {
    const struct {
        std::vector<const char*> args;
        int firstPart;
        double startSeconds, endSeconds;
        bool range;
    } good[] = {
        {{"--capture", "x.mp4"}, 0, 0.0, 0.0, false},
        {{"--capture", "x.mp4", "--from", "60", "--to", "70"}, 0, 60.0, 70.0, true},
        {{"--capture", "x.mp4", "--to", "1:10"}, 0, 0.0, 70.0, true},
        {{"--capture", "x.mp4", "--from", "0"}, 0, 0.0, 0.0, true},
        {{"--capture", "frames", "--part", "12"}, 11, 0.0, 0.0, true},
        {{"--capture", "x.mkv", "--from", "greetings", "--to", "greetings"},
         11,
         0.0,
         32 * static_cast<double>(ORDER_SECONDS),
         true},
    };
    for (const auto& c : good) {
        const auto [cl, said] = ParseQuietly(c.args);
        SCOPED_TRACE(said);
        EXPECT_EQ(cl.exitCode, -1);
        EXPECT_EQ(cl.options.firstPart, c.firstPart);
        EXPECT_DOUBLE_EQ(cl.options.startSeconds, c.startSeconds);
        EXPECT_DOUBLE_EQ(cl.options.endSeconds, c.endSeconds);
        EXPECT_EQ(cl.options.range, c.range);
    }
    const struct {
        std::vector<const char*> args;
        std::string says;
    } bad[] = {
        {{"--capture", "x.mp4", "--from", "abc"}, "--from abc: not a time of the show; give"},
        {{"--capture", "x.mp4", "--part", "1:75"}, "--part 1:75: not a time of the show"},
        {{"--capture", "x.mp4", "--from", "3:00"}, "--from 3:00: past the end of the show"},
        {{"--capture", "x.mp4", "--to", "9999"}, "--to 9999: past the end of the show"},
        {{"--capture", "x.mp4", "--from", "70", "--to", "60"}, "--to 60: not after the start"},
        {{"--capture", "x.mp4", "--from", "1:10", "--to", "70"}, "--to 70: not after the start"},
    };
    for (const auto& c : bad) {
        const auto [cl, said] = ParseQuietly(c.args);
        EXPECT_EQ(cl.exitCode, 2) << c.says;
        EXPECT_NE(said.find(c.says), std::string::npos) << said;
    }
}
