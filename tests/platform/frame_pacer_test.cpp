#include "platform/frame_pacer.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

// Presents `frames` frames that each take `work` seconds to draw plus the present's own block
// (`vsyncBlock`: up to the next multiple of the period with vsync, 0 without), honouring the
// pacer's waits; returns the intervals between presents.
std::vector<double> Present(FramePacer& pacer, int frames, double work, bool vsync) {
    std::vector<double> intervals;
    double now = 0.0, last = -1.0;
    for (int i = 0; i < frames; ++i) {
        now += work;
        if (vsync) now = (static_cast<long>(now / pacer.Period()) + 1) * pacer.Period();
        if (last >= 0.0) intervals.push_back(now - last);
        last = now;
        now += pacer.AfterPresent(now);
    }
    return intervals;
}

}  // namespace

TEST(FramePacer, HoldsFramesToTheRefreshRateOnlyWithoutVsync) {
    struct Case {
        const char* what;
        double work;
        bool vsync;
        bool pacing;
        double lastInterval;  // ms, the steady interval in the end
    };
    const Case cases[] = {
        {"vsync, light frames", 0.002, true, false, 1000.0 / 60},
        {"vsync, a frame takes two periods", 0.020, true, false, 2000.0 / 60},
        {"no vsync, light frames", 0.001, false, true, 1000.0 / 60},
        {"no vsync, frames slower than the display", 0.025, false, false, 25.0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        FramePacer pacer(60.0);
        const std::vector<double> intervals = Present(pacer, 200, c.work, c.vsync);
        EXPECT_EQ(pacer.Pacing(), c.pacing);
        EXPECT_NEAR(intervals.back() * 1000.0, c.lastInterval, 0.01);
        if (c.pacing) {
            // The frames before the pacer saw the lack of vsync came as fast as they could.
            EXPECT_LT(intervals.front(), 0.002);
        }
    }
}

TEST(FramePacer, ALateFrameIsNotFollowedByABurst) {
    FramePacer pacer(60.0);
    double now = 0.0;
    for (int i = 0; i < FramePacer::kWatchFrames + 5; ++i) now += 0.001 + pacer.AfterPresent(now);
    ASSERT_TRUE(pacer.Pacing());
    now += 0.1;  // a frame that took six periods
    EXPECT_NEAR(pacer.AfterPresent(now), 0.0, 1e-9);
    now += 0.001;
    EXPECT_NEAR(pacer.AfterPresent(now), 1.0 / 60 - 0.001, 1e-9);
}
