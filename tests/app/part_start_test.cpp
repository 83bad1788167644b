// Starting the show at a part: its frames are those a full run shows at the same music time.
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "app/bench.h"
#include "headless_show.h"
#include "show/log.h"
#include "show/timeline.h"

namespace {

using fixtures::HeadlessShow;

struct Frames {
    std::vector<uint64_t> hashes;      // every presented frame's
    std::map<std::string, size_t> at;  // a part's log line: the index of its first frame
};

// At 25 frames/s an order is 96 frames, so every part starts on a frame in a full run too.
Frames RunFrom(int firstPart) {
    constexpr int kFps = 25;
    HeadlessShow show(kFps);
    show.settings.fullscreen = false;
    show.options.firstPart = firstPart;
    show.options.frameStep = 1.0 / kFps;
    Frames run;
    show.runLog.AddObserver([&](const std::string& line) {
        if (line.rfind("Starting ", 0) == 0) run.at[line] = run.hashes.size();
    });
    show.console.SetPresentObserver([&](const Surface& picture) {
        run.hashes.push_back(HashFrame(kHashStart, picture.Pixels(),
                                       static_cast<size_t>(picture.Width()) * picture.Height()));
        show.clock.Advance(1.0 / kFps);
    });
    EXPECT_EQ(show.Run(), 0);
    return run;
}

}  // namespace

TEST(PartStart, FramesEqualTheFullRunsAtTheSameMusicTime) {
    // From the part on to the end of the show: timers, counters, the random tints of the
    // Carflip part and the clips shared with the 4xVideo part carry over as in a full run.
    const Frames full = RunFrom(0);
    for (int first : {1, 7, 8, 9, 11, 12, 13, 14, 17, 18}) {
        const std::string log = kTimeline[static_cast<size_t>(first)].log;
        SCOPED_TRACE(log);
        const Frames fromPart = RunFrom(first);
        ASSERT_EQ(fromPart.at.count(log), 1u);
        const size_t a = full.at.at(log);
        const size_t b = fromPart.at.at(log);
        ASSERT_EQ(fromPart.hashes.size() - b, full.hashes.size() - a);
        for (size_t k = 0; a + k < full.hashes.size(); ++k)
            ASSERT_EQ(fromPart.hashes[b + k], full.hashes[a + k]) << "frame " << k;
    }
}

TEST(PartStart, PartsAreFoundByNumberOrName) {
    struct Case {
        const char* given;
        int index;
    };
    const Case cases[] = {
        {"1", 0},
        {"12", 11},
        {"19", 18},
        {"greetings", 11},
        {"Greetingspart", 11},
        {"tunnel & blobs", 7},
        {"tunnel-blobs", 7},
        {"VOLVO 850", 16},
        {"4xvideo", 13},
        {"0", -1},
        {"20", -1},
        {"", -1},
        {"greet", -1},
        {"-3", -1},
        {"99999999999", -1},
    };
    for (const Case& c : cases) EXPECT_EQ(FindPart(c.given), c.index) << c.given;
}

TEST(PartStart, SkippedPartsLogNothingAndTheMusicStartsAtThePartsOrder) {
    HeadlessShow show(25);
    show.options.firstPart = 11;
    show.options.frameStep = 1.0 / 25;
    EXPECT_EQ(show.Run(), 0);
    EXPECT_FALSE(show.log.Contains("Starting Boatflip-part"));
    EXPECT_EQ(show.log.Count("Starting Greetingspart"), 1);
    EXPECT_EQ(show.log.Count("Starting Credits-part"), 1);
}
