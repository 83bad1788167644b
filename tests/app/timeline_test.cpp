#include "show/timeline.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "headless_show.h"
#include "show/display.h"
#include "show/log.h"
#include "show/part_objects.h"
#include "show/stage.h"
#include "xm_builder.h"

namespace {

using fixtures::HeadlessShow;

struct PartSpec {
    const char* log;
    int startOrder;
    int endOrder;  // -1: the credits, which end by their own rules
};

const PartSpec kParts[] = {
    {"Starting Quorvex presents-part", 0, 4},
    {"Starting Saabcrash tiled-part", 4, 8},
    {"Starting Kablotz title-part", 8, 9},
    {"Starting Bluecrash-part", 9, 11},
    {"Starting Mig1-part", 11, 13},
    {"Starting Mig2-part", 13, 15},
    {"Starting Boatflip2-part", 15, 18},
    {"Starting Tunnel & Blobs-part", 18, 20},
    {"Starting Carflip-part", 20, 24},
    {"Starting Ravvik-part", 24, 26},
    {"Starting Boatflip-part", 26, 28},
    {"Starting Greetingspart", 28, 32},
    {"Starting Greetings fadeout-part", 32, 33},
    {"Starting 4xVideo-part", 33, 37},
    {"Starting Zumpler-part", 37, 38},
    {"Starting burn-part", 38, 39},
    {"Starting Volvo 850-part", 39, 40},
    {"Starting Nascar-part", 40, 41},
    {"Starting Credits-part", 41, -1},
};

// Follows a headless run: which part each presented frame belongs to and the order it
// was drawn in (no-sound clock: musicTimer started at "Playing music").
struct Recorder {
    explicit Recorder(HeadlessShow& show) : show(show) {
        observer = show.runLog.AddObserver([this](const std::string& line) {
            if (line == "Playing music") musicStart = this->show.clock.Now();
            if (line.rfind("Starting ", 0) == 0) part = line;
            if (line == "Loading demo") part = "loading";
        });
        show.console.onUpdate = [this](int) {
            const int order = musicStart < 0
                                  ? -1
                                  : static_cast<int>((this->show.clock.Now() - musicStart) /
                                                     static_cast<double>(ORDER_SECONDS));
            frames[part].push_back(order);
            if (onFrame) onFrame(part, order, this->show.console.Picture());
        };
    }
    ~Recorder() { show.runLog.RemoveObserver(observer); }

    HeadlessShow& show;
    int observer;
    double musicStart = -1.0;
    std::string part = "loading";
    std::map<std::string, std::vector<int>> frames;
    std::function<void(const std::string&, int, const Surface&)> onFrame;
};

bool ColumnBlack(const Surface& s, int x, int y0, int y1) {
    for (int y = y0; y < y1; ++y)
        if (s.At(x, y) != 0) return false;
    return true;
}
bool RowBlack(const Surface& s, int y, int x0, int x1) {
    for (int x = x0; x < x1; ++x)
        if (s.At(x, y) != 0) return false;
    return true;
}

}  // namespace

TEST(Timeline, NineteenPartsInOrderEachWithinItsOrders) {
    HeadlessShow show(20);
    show.settings.fullscreen = false;
    Recorder rec(show);
    // The 4xVideo part leaves column 159 and row 99 black; Saabcrash shows 1..4 tiles a side.
    int quadrantFramesChecked = 0;
    std::map<int, int> saabChecked;
    rec.onFrame = [&](const std::string& part, int order, const Surface& picture) {
        if (part == "Starting 4xVideo-part") {
            ASSERT_TRUE(ColumnBlack(picture, 159, 0, 200)) << order;
            ASSERT_TRUE(RowBlack(picture, 99, 0, 320)) << order;
            ASSERT_FALSE(ColumnBlack(picture, 158, 0, 200));
            ++quadrantFramesChecked;
        }
        if (part == "Starting Saabcrash tiled-part") {
            const int tiles = order - 3;
            // Each tile stops one pixel short of its cell: black lines after every cell.
            for (int t = 1; tiles > 1 && t <= tiles; ++t) {
                ASSERT_TRUE(ColumnBlack(picture, 320 * t / tiles - 1, 0, 200)) << order;
                ASSERT_TRUE(RowBlack(picture, 200 * t / tiles - 1, 0, 320)) << order;
            }
            if (tiles > 1) {
                ASSERT_FALSE(ColumnBlack(picture, 320 / tiles - 2, 0, 200));
            } else {
                ASSERT_FALSE(ColumnBlack(picture, 159, 0, 200));
            }
            ++saabChecked[order];
        }
    };
    EXPECT_EQ(show.Run(), 0);

    int previous = -1;
    for (const PartSpec& p : kParts) {
        SCOPED_TRACE(p.log);
        const int at = show.log.Find(p.log);
        ASSERT_GT(at, previous);
        previous = at;
        const auto& orders = rec.frames[p.log];
        ASSERT_FALSE(orders.empty());
        EXPECT_EQ(orders.front(), p.startOrder);
        if (p.endOrder >= 0) {
            EXPECT_LT(orders.back(), p.endOrder);
        }
    }
    EXPECT_EQ(show.log.Count("Starting Quorvex presents-part"), 1);
    // One "Part done" line after each part's frames.
    int done = 0;
    for (const auto& line : show.log.Lines()) done += line.rfind("Part done - Framerate: ", 0) == 0;
    EXPECT_EQ(done, 19);
    // The credits end by their 7.68 s timer (the silent module has more orders).
    const auto& credits = rec.frames["Starting Credits-part"];
    EXPECT_NEAR(static_cast<double>(credits.size()), 7.68 * 20, 2.0);
    EXPECT_GT(quadrantFramesChecked, 0);
    for (int order = 4; order <= 7; ++order) EXPECT_GT(saabChecked[order], 0) << order;
    EXPECT_EQ(show.log.Lines().back(), "End of demo, I hope you enjoyed it :)");
    EXPECT_TRUE(show.log.Contains("Stopping music"));
}

// Every part object is released exactly once, after the last part that uses it; a part that
// used an object released before it would draw from a null pointer in the full runs above.
TEST(Timeline, EveryPartObjectIsReleasedOnceAfterItsLastUser) {
    uint64_t released = 0;
    for (const TimelinePart& part : kTimeline) {
        const uint64_t now = ReleasedAfter(part);
        EXPECT_EQ(released & part.uses, 0u) << part.name << " uses an object already released";
        EXPECT_EQ(now & ~part.uses, 0u) << part.name;
        released |= now;
    }
    EXPECT_EQ(released, static_cast<uint64_t>(kUsesEverything));
}

TEST(Timeline, EscapeInAnyPartQuitsAndAKeyInTheCreditsEndsTheRun) {
    // Escape in a middle part.
    {
        HeadlessShow show(10);
        Recorder rec(show);
        bool sent = false;
        rec.onFrame = [&](const std::string& part, int, const Surface&) {
            if (!sent && part == "Starting Tunnel & Blobs-part") {
                show.console.PushKey(Key::Quit());
                sent = true;
            }
        };
        EXPECT_EQ(show.Run(), 0);
        EXPECT_FALSE(show.log.Contains("Starting Carflip-part"));
        EXPECT_TRUE(show.log.Contains("An exception occurred : quit"));
    }
    // Any other key in the credits stops the music and ends the run; with Loop demo the show
    // then loads again.
    {
        HeadlessShow show(10);
        show.settings.loopDemo = true;
        Recorder rec(show);
        int creditsKeys = 0;
        rec.onFrame = [&](const std::string& part, int, const Surface&) {
            if (part == "Starting Credits-part" && creditsKeys == 0) {
                show.console.PushKey(Key{'x'});  // Space would pause: a player key
                ++creditsKeys;
            }
            if (show.log.Count("Loading demo") == 2 && creditsKeys == 1) {
                show.console.PushKey(Key::Quit());
                ++creditsKeys;
            }
        };
        EXPECT_EQ(show.Run(), 0);
        EXPECT_EQ(show.log.Count("Loading demo"), 2);
        EXPECT_LT(rec.frames["Starting Credits-part"].size(), 10u);
        const int credits = show.log.Find("Starting Credits-part");
        EXPECT_EQ(show.log.Find("Stopping music", credits), credits + 2);
    }
}

TEST(Timeline, DebugSkipJumpsEveryPartToItsEndOrder) {
    HeadlessShow show(10);
    show.settings.debug = true;
    Recorder rec(show);
    std::string skipped;
    rec.onFrame = [&](const std::string& part, int, const Surface&) {
        if (part != skipped && part != "loading" && part != "Starting Credits-part") {
            skipped = part;
            show.console.PushKey(Key{'x'});  // read by the next frame's check
        }
    };
    EXPECT_EQ(show.Run(), 0);
    EXPECT_TRUE(show.log.Contains("Starting Credits-part"));
    for (const PartSpec& p : kParts) {
        if (p.endOrder < 0) continue;
        SCOPED_TRACE(p.log);
        const auto& orders = rec.frames[p.log];
        // The first frame drew, the skip ended the part at once.
        EXPECT_EQ(orders.size(), 1u);
    }
}

TEST(Timeline, ProgressIsHeldBelowItsCapAsTheFloatTheClipGets) {
    struct Case {
        double p;
        float cap, held, want;
    } const cases[] = {
        {1.5, 2.0f, 1.99f, 1.5f},         {2.0, 2.0f, 1.99f, 1.99f},  {2.5, 2.0f, 1.99f, 1.99f},
        {2.0 - 1e-9, 2.0f, 1.99f, 1.99f},  // below 2 as a double, 2.0f as a float
        {1.0 - 1e-9, 1.0f, 0.99f, 0.99f}, {0.25, 1.0f, 0.99f, 0.25f},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(HoldProgress(c.p, c.cap, c.held), c.want) << c.p;
    }
}

TEST(Timeline, AFrameSeesTheTimeItWasGivenWhileLinesAreLogged) {
    // Each part's log line takes a second here. The first frame of a part is made in the same
    // step as its line, at the time the host gave for that step: the four one-order cuts all
    // start at their clip's first frame, whether the timer restarted before the line (Zumpler,
    // Volvo 850, Nascar: at the previous part's end) or after it (burn).
    HeadlessShow show(10);
    show.settings.fullscreen = false;
    const int slowLines = show.runLog.AddObserver([&](const std::string& line) {
        if (line.rfind("Starting ", 0) == 0) show.clock.Advance(1.0);
    });
    Recorder rec(show);
    std::map<std::string, uint32_t> first;
    rec.onFrame = [&](const std::string& part, int, const Surface& picture) {
        first.emplace(part, picture.At(160, 100));
    };
    EXPECT_EQ(show.Run(), 0);
    show.runLog.RemoveObserver(slowLines);

    const uint32_t atStart = first.at("Starting Zumpler-part");
    EXPECT_EQ(first.at("Starting burn-part"), atStart);
    EXPECT_EQ(first.at("Starting Volvo 850-part"), atStart);
    EXPECT_EQ(first.at("Starting Nascar-part"), atStart);
}

// The parts read an unknown music position as order 0, but the credits end only on an order 0
// that was heard: the stage keeps the two apart.
TEST(Timeline, StageTellsAnUnknownMusicOrderFromOrderZero) {
    setenv("SDL_AUDIODRIVER", "dummy", 0);
    HeadlessConsole console;
    Log log;
    Display display(console, log);
    DemoSettings settings;
    settings.mixRate = 44100;
    Music music;
    ASSERT_TRUE(music.Init(44100, SoundChoice{}, false));
    ASSERT_TRUE(music.LoadSong(BuildXm({})));
    Stage stage(settings, display, music, log);
    EXPECT_FALSE(stage.MusicOrder().has_value());  // not played yet
    EXPECT_EQ(stage.GetMusicOrder(), 0);
    EXPECT_TRUE(stage.PartRunning(4));

    // The no-sound clock always knows: order 0 before it starts.
    settings.noSound = true;
    EXPECT_EQ(stage.MusicOrder(), std::optional<int>(0));
    music.Close();
}
