// Starting the show at a music time: the first frame shown, and every one after it, is the frame
// a full run shows at the same music time, and the parts read the same music position.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <memory>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "app/bench.h"
#include "app/command_line.h"
#include "app/run.h"
#include "archive/data_source.h"
#include "headless_show.h"
#include "parse_quietly.h"
#include "show/display.h"
#include "show/player.h"
#include "show/stage.h"
#include "show/timeline.h"

namespace {

using fixtures::HeadlessShow;

constexpr int kFps = 10;  // an order is 38.4 frames: the parts start between frames
constexpr double kStep = 1.0 / kFps;
constexpr size_t kNone = static_cast<size_t>(-1);

struct Frames {
    std::vector<uint64_t> hashes;            // every presented frame's
    std::vector<std::pair<int, int>> music;  // the order and row read on each
    size_t first = kNone;                    // the index of the first frame of the parts
    int startedParts = 0;                    // "Starting ..." lines logged
};

// Runs from startSeconds (0: the whole show) and stops `keep` frames into the parts (0: at the
// end of the show).
Frames RunFrom(double startSeconds, size_t keep) {
    HeadlessShow show(kFps);
    show.settings.fullscreen = false;
    show.options.frameStep = kStep;
    Frames run;
    DataSource data;
    EXPECT_FALSE(StartDemo(show.settings, show.options, show.sound, show.music, show.runLog, data)
                     .has_value());
    Display display(show.console, show.runLog);
    Player player(show.settings, display, show.music, show.runLog, data, 0, kStep, startSeconds);
    player.onPart = [&](int) {
        if (run.first == kNone) run.first = run.hashes.size();
    };
    show.runLog.AddObserver([&](const std::string& line) {
        if (line.rfind("Starting ", 0) == 0) ++run.startedParts;
    });
    show.console.SetPresentObserver([&](const Surface& picture) {
        run.hashes.push_back(HashFrame(kHashStart, picture.Pixels(),
                                       static_cast<size_t>(picture.Width()) * picture.Height()));
        show.clock.Advance(kStep);
    });
    while (StepDemo(player, show.console, show.clock.Now())) {
        run.music.emplace_back(player.MusicOrder(), player.MusicRow());
        if (keep > 0 && run.first != kNone && run.hashes.size() - run.first >= keep) player.Quit();
    }
    EXPECT_EQ(FinishDemo(player, show.console, show.music, show.runLog), 0);
    EXPECT_EQ(run.hashes.size(), run.music.size());
    return run;
}

// The frame of a full run's parts at music time t: the first one at or after it.
size_t FrameAt(double t) {
    return static_cast<size_t>(std::ceil(t / kStep - 1e-6));
}

}  // namespace

TEST(Seek, TheFirstFrameShownIsTheFullRunsFrameAtThatMusicTime) {
    const Frames full = RunFrom(0.0, 0);
    ASSERT_NE(full.first, kNone);
    const double end = kTimeline.back().endOrder * static_cast<double>(ORDER_SECONDS);

    std::vector<double> times;
    std::mt19937 random(20261213);
    std::uniform_real_distribution<double> anywhere(0.0, end - 2.0);
    for (int k = 0; k < 25; ++k) times.push_back(anywhere(random));
    // A part's first frame, the frame before it and the credits' last second.
    const double greetings = FirstOrder(11) * static_cast<double>(ORDER_SECONDS);
    times.push_back(greetings);
    times.push_back(greetings - kStep);
    times.push_back(end - 1.0);

    for (double t : times) {
        SCOPED_TRACE(testing::Message() << "from " << t << " s");
        const Frames from = RunFrom(t, 1);
        ASSERT_NE(from.first, kNone);
        ASSERT_EQ(from.hashes.size(), from.first + 1);
        const size_t at = full.first + FrameAt(t);
        ASSERT_LT(at, full.hashes.size());
        EXPECT_EQ(from.hashes[from.first], full.hashes[at]);
        EXPECT_EQ(from.music[from.first], full.music[at]);
        EXPECT_EQ(from.startedParts, 1);  // only the part the frame belongs to
    }
}

TEST(Seek, TheShowGoesOnAsTheFullRunFromTheFrameShown) {
    const Frames full = RunFrom(0.0, 0);
    const double t = 100.0;  // mid-part, with parts and their objects both behind and ahead
    const Frames from = RunFrom(t, 0);
    const size_t a = full.first + FrameAt(t);
    ASSERT_EQ(from.hashes.size() - from.first, full.hashes.size() - a);
    for (size_t k = 0; from.first + k < from.hashes.size(); ++k) {
        ASSERT_EQ(from.hashes[from.first + k], full.hashes[a + k]) << "frame " << k;
        ASSERT_EQ(from.music[from.first + k], full.music[a + k]) << "frame " << k;
    }
}

// --from and --to: seconds, minutes:seconds or a part; --part is --from; a bad value exits 2
// naming the option and the forms it takes.
TEST(CommandLine, FromAndToTakeSecondsMinutesAndSecondsOrAPart) {
    const double order = static_cast<double>(ORDER_SECONDS);
    const double end = kTimeline.back().endOrder * order;
    struct Case {
        std::vector<const char*> args;  // after "kablotz --bench"
        int firstPart;
        double startSeconds;
        double endSeconds;
    };
    const Case good[] = {
        {{"--from", "83.5"}, 0, 83.5, 0.0},
        {{"--from", "83.5s"}, 0, 83.5, 0.0},
        {{"--from", "1:23.5"}, 0, 83.5, 0.0},
        {{"--from", "01:05"}, 0, 65.0, 0.0},
        {{"--from", ".5"}, 0, 0.5, 0.0},
        {{"--from", "12"}, 11, 0.0, 0.0},  // a whole number 1-19 is a part
        {{"--from", "12.0"}, 0, 12.0, 0.0},
        {{"--from", "20"}, 0, 20.0, 0.0},
        {{"--from", "0"}, 0, 0.0, 0.0},
        {{"--from", "greetings"}, 11, 0.0, 0.0},
        {{"--part", "tunnel-blobs"}, 7, 0.0, 0.0},
        {{"--part", "1:00"}, 0, 60.0, 0.0},
        {{"--from=160", "--frames", "1"}, 0, 160.0, 0.0},
        {{"--from", "greetings", "--to", "greetings"}, 11, 0.0, kTimeline[11].endOrder * order},
        {{"--from", "60", "--to", "70"}, 0, 60.0, 70.0},
        {{"--to", "1"}, 0, 0.0, kTimeline[0].endOrder * order},
        {{"--to", "credits"}, 0, 0.0, end},
        {{"--from", "2:00", "--to", "2:00.1"}, 0, 120.0, 120.1},
    };
    for (const Case& c : good) {
        std::vector<const char*> args = {"kablotz", "--bench"};
        args.insert(args.end(), c.args.begin(), c.args.end());
        const CommandLine cl = ParseCommandLine(static_cast<int>(args.size()), args.data());
        SCOPED_TRACE(c.args[1]);
        EXPECT_EQ(cl.exitCode, -1);
        EXPECT_EQ(cl.options.firstPart, c.firstPart);
        EXPECT_DOUBLE_EQ(cl.options.startSeconds, c.startSeconds);
        EXPECT_DOUBLE_EQ(cl.options.endSeconds, c.endSeconds);
    }

    const std::string forms = "give seconds (83.5 or 83.5s), minutes:seconds (1:23.5)";
    const struct {
        std::vector<const char*> args;
        std::string says;
    } bad[] = {
        {{"--bench", "--from", "abc"}, "--from abc: not a time of the show; " + forms},
        {{"--bench", "--from", "-3"}, "--from -3: not a time of the show"},
        {{"--bench", "--from", "1:60"}, "--from 1:60: not a time of the show"},
        {{"--bench", "--from", "1.5:00"}, "--from 1.5:00: not a time of the show"},
        {{"--bench", "--from", "1:2:3"}, "--from 1:2:3: not a time of the show"},
        {{"--bench", "--from", "1e3"}, "--from 1e3: not a time of the show"},
        {{"--bench", "--from", "inf"}, "--from inf: not a time of the show"},
        {{"--bench", "--from", "1..2"}, "--from 1..2: not a time of the show"},
        {{"--bench", "--from", "99999999999999"}, "--from 99999999999999: not a time"},
        {{"--bench", "--from", "9999"}, "--from 9999: past the end of the show"},
        {{"--bench", "--part", "greet"}, "--part greet: not a time of the show; " + forms},
        {{"--bench", "--part", "2", "--from", "3"}, "--part and --from exclude each other"},
        {{"--bench", "--to", "x"}, "--to x: not a time of the show; " + forms},
        {{"--bench", "--to", "9999"}, "--to 9999: past the end of the show"},
        {{"--bench", "--from", "70", "--to", "60"}, "--to 60: not after the start"},
        {{"--bench", "--from", "greetings", "--to", "11"}, "--to 11: not after the start"},
        {{"--from", "83.5", "--capture", "x.mp4"}, "--from 83.5: --capture takes a part"},
        {{"--to", "60", "--capture", "x.mp4"}, "--to does not go with --capture"},
    };
    for (const auto& c : bad) {
        const auto [cl, said] = ParseQuietly(c.args);
        EXPECT_EQ(cl.exitCode, 2) << c.says;
        EXPECT_NE(said.find(c.says), std::string::npos) << said;
    }
    // --part by name or number still starts the window at a part; the window takes times too.
    const char* window[] = {"kablotz", "--part", "greetings"};
    EXPECT_EQ(ParseCommandLine(3, window).options.firstPart, 11);
    const char* range[] = {"kablotz", "--run", "--from", "1:00", "--to", "70"};
    const CommandLine ranged = ParseCommandLine(6, range);
    EXPECT_EQ(ranged.exitCode, -1);
    EXPECT_DOUBLE_EQ(ranged.options.startSeconds, 60.0);
    EXPECT_DOUBLE_EQ(ranged.options.endSeconds, 70.0);
}

namespace {

// The whole show, run once for the tests of the controls.
const Frames& FullRun() {
    static const Frames full = RunFrom(0.0, 0);
    return full;
}

// A running show driven through the player's controls, frame by frame: each presented frame's
// hash and the music position read after it.
class ControlledShow {
  public:
    ControlledShow() : player_(Make()) {
        show_.console.SetPresentObserver([&](const Surface& picture) {
            last_ = HashFrame(kHashStart, picture.Pixels(),
                              static_cast<size_t>(picture.Width()) * picture.Height());
            show_.clock.Advance(kStep);
        });
        // Up to the first frame of the parts.
        while (!player_->Playing()) EXPECT_TRUE(Next());
    }
    ~ControlledShow() {
        player_->Quit();
        EXPECT_EQ(FinishDemo(*player_, show_.console, show_.music, show_.runLog), 0);
    }

    bool Next() { return StepDemo(*player_, show_.console, show_.clock.Now()); }
    Player& player() { return *player_; }
    uint64_t LastFrame() const { return last_; }
    std::pair<int, int> Music() const { return {player_->MusicOrder(), player_->MusicRow()}; }

  private:
    std::unique_ptr<Player> Make() {
        show_.settings.fullscreen = false;
        show_.options.frameStep = kStep;
        EXPECT_FALSE(
            StartDemo(show_.settings, show_.options, show_.sound, show_.music, show_.runLog, data_)
                .has_value());
        display_ = std::make_unique<Display>(show_.console, show_.runLog);
        return std::make_unique<Player>(show_.settings, *display_, show_.music, show_.runLog, data_,
                                        0, kStep, 0.0);
    }

    HeadlessShow show_{kFps};
    DataSource data_;
    std::unique_ptr<Display> display_;
    std::unique_ptr<Player> player_;
    uint64_t last_ = 0;
};

}  // namespace

// Seeks in a running show, forwards and back, land on the full run's frame and music position
// at the time sought, and the show goes on as the full run from there.
TEST(Seek, SeeksInARunningShowLandOnTheFullRunsFrames) {
    const Frames& full = FullRun();
    ASSERT_NE(full.first, kNone);
    const double end = kTimeline.back().endOrder * static_cast<double>(ORDER_SECONDS);
    auto expectFullRunAt = [&](ControlledShow& show, size_t frame) {
        const size_t at = full.first + frame;
        ASSERT_LT(at, full.hashes.size());
        EXPECT_EQ(show.LastFrame(), full.hashes[at]);
        EXPECT_EQ(show.Music(), full.music[at]);
    };

    ControlledShow show;
    std::mt19937 random(20261214);
    std::uniform_real_distribution<double> anywhere(0.0, end - 2.0);
    std::uniform_int_distribution<int> framesBetween(0, 4);
    std::vector<double> times;
    for (int k = 0; k < 25; ++k) times.push_back(anywhere(random));
    // A part's start (the next-part key's target), the frame before it, the very start.
    times.push_back(FirstOrder(13) * static_cast<double>(ORDER_SECONDS));
    times.push_back(FirstOrder(13) * static_cast<double>(ORDER_SECONDS) - kStep);
    times.push_back(0.0);
    for (double t : times) {
        SCOPED_TRACE(testing::Message() << "seek to " << t << " s");
        show.player().SeekTo(t);
        ASSERT_TRUE(show.Next());
        expectFullRunAt(show, FrameAt(t));
        // Played on: the full run's next frames.
        const int more = framesBetween(random);
        for (int k = 1; k <= more; ++k) {
            ASSERT_TRUE(show.Next());
            expectFullRunAt(show, FrameAt(t) + static_cast<size_t>(k));
        }
    }
    // Relative seeks and the parts' keys.
    show.player().SeekTo(100.0);
    ASSERT_TRUE(show.Next());
    show.player().SeekBy(-5.0);
    ASSERT_TRUE(show.Next());
    expectFullRunAt(show, FrameAt(95.0));
    const int part = show.player().CurrentPart();
    show.player().NextPart();
    ASSERT_TRUE(show.Next());
    EXPECT_EQ(show.player().CurrentPart(), part + 1);
    expectFullRunAt(show, FrameAt(FirstOrder(part + 1) * static_cast<double>(ORDER_SECONDS)));
    show.player().PreviousPart();  // at the part's start: the part before
    ASSERT_TRUE(show.Next());
    expectFullRunAt(show, FrameAt(FirstOrder(part) * static_cast<double>(ORDER_SECONDS)));
}

// Pause holds the frame and the music position while the host's clock runs on; frame steps
// move one frame of the grid either way; resume goes on with the full run's next frame.
TEST(Seek, PauseHoldsTheFrameAndFrameStepsMoveOnTheGrid) {
    const Frames& full = FullRun();
    ASSERT_NE(full.first, kNone);
    ControlledShow show;
    const double t = 57.3;
    const size_t at = FrameAt(t);
    auto expectFrame = [&](size_t frame) {
        EXPECT_EQ(show.LastFrame(), full.hashes[full.first + frame]) << "frame " << frame;
        EXPECT_EQ(show.Music(), full.music[full.first + frame]) << "frame " << frame;
    };
    show.player().SeekTo(t);
    ASSERT_TRUE(show.Next());
    expectFrame(at);

    show.player().SetPaused(true);
    EXPECT_TRUE(show.player().Status().paused);
    const double heldSeconds = show.player().MusicSeconds();
    for (int k = 0; k < 30; ++k) {  // three seconds of the host's clock
        ASSERT_TRUE(show.Next());
        expectFrame(at);
    }
    EXPECT_DOUBLE_EQ(show.player().MusicSeconds(), heldSeconds);

    // Forward twice, back once, each shown at once and then held.
    show.player().StepFrame(1);
    ASSERT_TRUE(show.Next());
    expectFrame(at + 1);
    show.player().StepFrame(1);
    ASSERT_TRUE(show.Next());
    expectFrame(at + 2);
    ASSERT_TRUE(show.Next());
    expectFrame(at + 2);
    show.player().StepFrame(-1);
    ASSERT_TRUE(show.Next());
    expectFrame(at + 1);
    ASSERT_TRUE(show.Next());
    expectFrame(at + 1);
    // A seek while paused shows its frame and holds it.
    show.player().SeekBy(-5.0);
    ASSERT_TRUE(show.Next());
    const size_t back = FrameAt(FrameAt(t) * kStep + kStep - 5.0);
    expectFrame(back);
    ASSERT_TRUE(show.Next());
    expectFrame(back);

    show.player().SetPaused(false);
    for (size_t k = 1; k <= 20; ++k) {
        ASSERT_TRUE(show.Next());
        expectFrame(back + k);
    }
}
