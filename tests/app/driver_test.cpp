/*
 * Tests how the show runs from start to end: a host calling it one frame at a time, quit and debug
 * keys, looping, and the messages and exit codes when the module, the loading picture, the data
 * directory or the archive is missing or unusable. Most tests build a HeadlessShow, run it with
 * stderr captured, then check the exit code, the error text and the run log, often only its last
 * lines through ExpectTail. The command-line tests call ParseCommandLine directly. Its exitCode is
 * -1 when the run should go on, 0 for help and 2 for a bad command line.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "app/bench.h"
#include "app/command_line.h"
#include "app/demo.h"
#include "app/run.h"
#include "archive/data_source.h"
#include "audio/music.h"
#include "fixtures.h"
#include "headless_show.h"
#include "log_capture.h"
#include "parse_quietly.h"
#include "platform/platform.h"
#include "platform/timer.h"
#include "show/display.h"
#include "show/log.h"
#include "show/player.h"
#include "show/timeline.h"
#include "show_data.h"

namespace {

using fixtures::HeadlessShow;

// The last four log lines after a quit key, in order: the quit comes out as an exception, then the
// music is stopped, the module is freed and the farewell line follows.
const std::vector<std::string> kQuitTail = {"An exception occurred : quit", "Stopping music",
                                            "Freeing module",
                                            "End of demo, I hope you enjoyed it :)"};

// Compares only the last tail.size() log lines. The ASSERT stops the test before the iterator
// subtraction if the log is shorter than the tail.
void ExpectTail(const fixtures::LogCapture& log, const std::vector<std::string>& tail) {
    const auto& lines = log.Lines();
    ASSERT_GE(lines.size(), tail.size());
    const std::vector<std::string> got(lines.end() - static_cast<long>(tail.size()), lines.end());
    EXPECT_EQ(got, tail);
}

}  // namespace

// A host drives the show itself, as the browser does on its animation frames: every call that
// says "more" presented exactly one frame, the last presented none, and the host may wait as
// long as it likes between calls (here: the clock jumps ahead between two calls mid-part).
TEST(Driver, AHostStepsTheShowOneFrameAtATime) {
    HeadlessShow show(25);
    DataSource data;
    // An empty optional means start-up succeeded; any value would end the test here, before the
    // host loop.
    ASSERT_FALSE(StartDemo(show.settings, show.options, show.sound, show.music, show.runLog, data)
                     .has_value());
    Display display(show.console, show.runLog);
    // The test builds the display and player itself and drives them, instead of calling
    // show.Run().
    Player player(show.settings, display, show.music, show.runLog, data);
    std::vector<int> parts;
    // Records each part index as the part starts, to compare with the full timeline afterwards.
    player.onPart = [&](int part) { parts.push_back(part); };
    int steps = 0;
    for (;;) {
        const int before = show.console.UpdateCount();
        // The host passes the current time on every call; StepDemo returns whether there is more
        // to show.
        const bool more = StepDemo(player, show.console, show.clock.Now());
        // The console's frame count must rise by exactly one on each true step and stay the same
        // on the final false step.
        ASSERT_EQ(show.console.UpdateCount() - before, more ? 1 : 0) << "step " << steps;
        if (!more) break;
        // A two-second jump at step 500 stands for a host that paused; the check below shows no
        // part was skipped.
        if (++steps == 500) show.clock.Advance(2.0);  // the host looked away for two seconds
        // A cap on steps, so a show that never ends fails the test instead of hanging it.
        ASSERT_LT(steps, 20000) << "the show does not end";
    }
    EXPECT_EQ(FinishDemo(player, show.console, show.music, show.runLog), 0);
    // Builds 0, 1, ... kTimeline.size() - 1: every part must have started once and in timeline
    // order.
    std::vector<int> all(kTimeline.size());
    for (size_t k = 0; k < all.size(); ++k) all[k] = static_cast<int>(k);
    EXPECT_EQ(parts, all);
    EXPECT_FALSE(player.Running());
    EXPECT_TRUE(player.Failure().empty());
    EXPECT_EQ(show.log.Count("Starting Credits-part"), 1);
}

TEST(Driver, QuitKeyInAPartShutsDownInOrderWithExitZero) {
    HeadlessShow show;
    // The second argument is the frame at which the key arrives.
    show.console.PushKey(Key::Quit(), 40);  // after the loading fade, inside the first part
    EXPECT_EQ(show.Run(), 0);
    EXPECT_TRUE(show.log.Contains("Starting Quorvex presents-part"));
    ExpectTail(show.log, kQuitTail);
    // The very first log line is the console opening, so nothing is logged before it.
    EXPECT_EQ(show.log.Lines().front(), "Opening fullscreen console in 320x240 32 bit");
}

TEST(Driver, KeysDuringLoadingWaitForTheFirstPart) {
    HeadlessShow show;
    show.console.PushKey(Key::Quit(), 0);  // pressed before anything is shown
    EXPECT_EQ(show.Run(), 0);
    // The loading fade (1.2 s at 10 frames/s) ran in full before the part read the key.
    EXPECT_GE(show.console.UpdateCount(), 13);
    EXPECT_TRUE(show.log.Contains("Playing music"));
    ExpectTail(show.log, kQuitTail);
}

TEST(Driver, MissingModuleFailsWithExitOneAndNoMusicToStop) {
    HeadlessShow show;
    std::filesystem::remove(show.dir.Path() / "data" / "kablotz.xm");
    testing::internal::CaptureStderr();
    EXPECT_EQ(show.Run(), 1);
    const std::string err = testing::internal::GetCapturedStderr();
    // The show's own message first, then where the module was looked for.
    const std::string data = (show.dir.Path() / "data").string() + "/";
    EXPECT_NE(err.find("error loading Kablotz.xm: not at " + data + "kablotz.xm (and no archive)"),
              std::string::npos)
        << err;
    // Find gives the index of the line, or a negative number if it is absent. The line right after
    // it must be the exception carrying the same error.
    const int failed = show.log.Find("Music load failed");
    ASSERT_GE(failed, 0);
    ASSERT_GT(show.log.Lines().size(), static_cast<size_t>(failed) + 1);
    EXPECT_EQ(show.log.Lines()[static_cast<size_t>(failed) + 1].rfind(
                  "An exception occurred : error loading Kablotz.xm: not at ", 0),
              0u);
    // The music never started, so the only line left after the error is the farewell.
    EXPECT_FALSE(show.log.Contains("Stopping music"));
    ExpectTail(show.log, {"End of demo, I hope you enjoyed it :)"});
}

TEST(Driver, MissingLoadingPictureFails) {
    HeadlessShow show;
    std::filesystem::remove(show.dir.Path() / "data" / "loading.tga");
    testing::internal::CaptureStderr();
    EXPECT_EQ(show.Run(), 1);
    const std::string err = testing::internal::GetCapturedStderr();
    // The show's own text, then where the picture was looked for.
    const std::string path = (show.dir.Path() / "data" / "loading.tga").string();
    EXPECT_NE(err.find("error loading loading.tga: not "), std::string::npos) << err;
    EXPECT_NE(err.find(path), std::string::npos) << err;
    const auto& lines = show.log.Lines();
    EXPECT_TRUE(std::any_of(lines.begin(), lines.end(), [](const std::string& line) {
        return line.rfind("An exception occurred : error loading loading.tga: not ", 0) == 0;
    }));
}

TEST(Driver, LoopDemoLoadsAgainWithoutReopeningTheConsole) {
    HeadlessShow show;
    show.settings.loopDemo = true;
    show.settings.debug = false;
    int runs = 0;
    // Quit once the second run has started playing.
    show.console.onUpdate = [&](int) {
        int loading = show.log.Count("Loading demo");
        if (loading == 2 && runs == 0 && show.log.Count("Playing music") == 2) {
            show.console.PushKey(Key::Quit());
            runs = 1;
        }
    };
    EXPECT_EQ(show.Run(), 0);
    EXPECT_EQ(show.log.Count("Loading demo"), 2);
    // Two loads but one console opening: the loop reuses the open console.
    EXPECT_EQ(show.log.Count("Console open. Got a 320x240 console in 32 bits"), 1);
    ExpectTail(show.log, kQuitTail);
}

TEST(Driver, DebugKeySkipsToTheEndOrderOfThePart) {
    HeadlessShow show;
    show.settings.debug = true;
    show.console.PushKey(Key{'a'}, 20);
    show.console.PushKey(Key::Quit(), 25);
    EXPECT_EQ(show.Run(), 0);
    const int intro = show.log.Find("Starting Quorvex presents-part");
    ASSERT_GE(intro, 0);
    // The skip ended the intro long before its four orders (150+ frames at 10 frames/s).
    EXPECT_GE(show.log.Find("Starting Saabcrash tiled-part"), intro);
    // The debug key arrives at frame 20 and quit at frame 25, so fewer than 40 frames shows the
    // intro's 150-plus frames were cut short.
    EXPECT_LT(show.console.UpdateCount(), 40);
}

TEST(CommandLine, ExitCodesAndPresets) {
    struct Case {
        std::vector<const char*> args;
        int exitCode;
    };
    const Case cases[] = {
        {{"kablotz", "--bogus"}, 2},
        {{"kablotz", "--rate", "12345"}, 2},
        {{"kablotz", "--windowed", "--fullscreen"}, 2},
        {{"kablotz", "--help"}, 0},
        {{"kablotz", "-w", "-2", "-d", "-l", "-n", "--rate", "22050"}, -1},
    };
    for (const Case& c : cases) {
        testing::internal::CaptureStdout();
        testing::internal::CaptureStderr();
        // Stdout and stderr are captured only to keep the help and error text out of the test
        // output.
        const CommandLine cl = ParseCommandLine(static_cast<int>(c.args.size()), c.args.data());
        testing::internal::GetCapturedStdout();
        testing::internal::GetCapturedStderr();
        EXPECT_EQ(cl.exitCode, c.exitCode) << c.args[1];
    }
    // Each short flag is checked against the setting it turns on; the same arguments parse with
    // exit code -1 in the table above.
    const char* args[] = {"kablotz", "-w", "-2", "-d", "-l", "-n", "--rate", "22050"};
    const CommandLine cl = ParseCommandLine(8, args);
    EXPECT_FALSE(cl.settings.fullscreen);
    EXPECT_TRUE(cl.settings.doublePixels);
    EXPECT_TRUE(cl.settings.debug);
    EXPECT_TRUE(cl.settings.loopDemo);
    EXPECT_TRUE(cl.settings.noSound);
    EXPECT_EQ(cl.settings.mixRate, 22050);
    // A plain run leaves options.run false; --bench, tested below, sets it.
    EXPECT_FALSE(cl.options.run);

    const char* defaults[] = {"kablotz"};
    const CommandLine d = ParseCommandLine(1, defaults);
    EXPECT_TRUE(d.settings.fullscreen);
    EXPECT_FALSE(d.settings.doublePixels || d.settings.widescreen || d.settings.debug ||
                 d.settings.loopDemo || d.settings.noSound);
    EXPECT_EQ(d.settings.mixRate, 44100);

    const char* bench[] = {"kablotz", "--bench"};
    EXPECT_TRUE(ParseCommandLine(2, bench).options.run);
}

// Empty and malformed values are a bad command line (exit 2) naming the option, never a run
// with a default in their place.
TEST(CommandLine, EmptyAndMalformedValuesExitTwoNamingTheOption) {
    fixtures::TempDir dir;
    const std::string missing = (dir.Path() / "nowhere").string();
    const std::string file = (dir.Path() / "file").string();
    fixtures::WriteFile(file, {1});
    const struct {
        std::vector<const char*> args;
        std::string says;
    } cases[] = {
        {{"--capture", ""}, "--capture: the value is empty"},
        {{"--size", "", "--capture", "x.mp4"}, "--size: the value is empty"},
        {{"--rate", ""}, "--rate: the value is empty"},
        {{"--rate="}, "--rate: the value is empty"},
        {{"--fps", ""}, "--fps: the value is empty"},
        {{"--part", "", "--bench"}, "--part: the value is empty"},
        {{"--audio-driver", ""}, "--audio-driver: the value is empty"},
        {{"--data-dir", ""}, "--data-dir: the value is empty"},
        {{"--data-dir", missing.c_str()}, "--data-dir: " + missing + ": no such directory"},
        {{"--data-dir", file.c_str()}, "--data-dir: " + file + " is not a directory"},
        {{"--frames", "0", "--bench"}, "--frames: 0 is not a whole number from 1 to 2147483647"},
        {{"--frames", "-1", "--bench"}, "--frames: -1 is not a whole number from 1 to"},
        {{"--frames", "1e9", "--bench"}, "--frames: 1e9 is not a whole number from 1 to"},
        {{"--frames", "5"}, "--frames needs --bench or --capture"},
        {{"--size", "640x", "--capture", "x.mp4"}, "--size 640x: give WIDTHxHEIGHT"},
        {{"--capture", "show.xyz"}, "--capture show.xyz: no video format for the extension .xyz"},
    };
    for (const auto& c : cases) {
        const auto [cl, said] = ParseQuietly(c.args);
        EXPECT_EQ(cl.exitCode, 2) << c.says;
        EXPECT_NE(said.find(c.says), std::string::npos) << said;
        // No message may contain this digit string, whatever value was bad.
        EXPECT_EQ(said.find("1797693134862315"), std::string::npos) << said;
    }
    // --frames also limits a capture.
    const char* capture[] = {"kablotz", "--capture", "out", "--frames", "3"};
    // --frames is also accepted with --capture, not only with --bench, and its value is kept.
    const CommandLine cl = ParseCommandLine(5, capture);
    EXPECT_EQ(cl.exitCode, -1);
    EXPECT_EQ(cl.options.frames, 3);
}

TEST(Driver, MissingDataDirectoryIsABadCommandLine) {
    fixtures::TempDir dir;
    const std::string missing = (dir.Path() / "nowhere").string();
    const char* args[] = {"kablotz", "--run", "--no-sound", "--data-dir", missing.c_str()};
    testing::internal::CaptureStderr();
    // DemoMain takes char**, hence the const_cast. Exit 2 and no new directory: a missing
    // --data-dir is refused, never created.
    EXPECT_EQ(DemoMain(5, const_cast<char**>(args)), 2);
    const std::string err = testing::internal::GetCapturedStderr();
    EXPECT_NE(err.find(missing), std::string::npos);
    EXPECT_FALSE(std::filesystem::exists(missing));
}

TEST(Driver, ArchiveThatCannotBeOpenedStopsStartUp) {
    struct Case {
        const char* what;
        std::function<void(const std::filesystem::path&)> make;
    };
    const Case cases[] = {
        {"a directory", [](const auto& p) { std::filesystem::create_directories(p); }},
        {"not an archive",
         [](const auto& p) {
             // Eight bytes of text: a regular file that is not an archive.
             fixtures::WriteFile(p, {'n', 'o', 't', ' ', 'a', 'n', ' ', 'a'});
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        HeadlessShow show;
        const auto archive = show.dir.Path() / "Kablotz.ks";
        c.make(archive);
        const bool isFile = std::filesystem::is_regular_file(archive);
        // Only a regular file's bytes can be compared afterwards, to prove the failed open did not
        // change it.
        const auto before = isFile ? fixtures::ReadFile(archive) : std::vector<uint8_t>{};
        testing::internal::CaptureStderr();
        EXPECT_EQ(show.Run(), 1);
        const std::string err = testing::internal::GetCapturedStderr();
        EXPECT_NE(err.find(archive.string()), std::string::npos) << err;
        EXPECT_NE(err.find("Error initializing Kistel file system"), std::string::npos);
        if (isFile) {
            EXPECT_EQ(fixtures::ReadFile(archive), before);
        }
        // No frame was presented, so the failure happened before the console drew anything.
        EXPECT_EQ(show.console.UpdateCount(), 0);
    }
}

TEST(Bench, SnapshotNamesComeFromThePartNames) {
    // The first argument is the 1-based part number, zero-padded to two digits, so part 8 is
    // timeline entry 7.
    EXPECT_EQ(SnapshotName(8, kTimeline[7].name), "08-tunnel-blobs.png");
    EXPECT_EQ(SnapshotName(12, kTimeline[11].name), "12-greetings.png");
    EXPECT_EQ(SnapshotName(17, kTimeline[16].name), "17-volvo-850.png");
    EXPECT_EQ(SnapshotName(1, kTimeline[0].name), "01-quorvex-presents.png");
}
