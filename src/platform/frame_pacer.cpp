#include "platform/frame_pacer.h"

#include <algorithm>

FramePacer::FramePacer(double refreshHz) : period_(1.0 / std::clamp(refreshHz, 20.0, 500.0)) {}

double FramePacer::AfterPresent(double now) {
    if (!pacing_) {
        if (last_ >= 0.0) {
            // A vsynced present never comes much sooner than a period after the one before.
            fastFrames_ = now - last_ < 0.75 * period_ ? fastFrames_ + 1 : 0;
            if (fastFrames_ >= kWatchFrames) {
                pacing_ = true;
                deadline_ = now;
            }
        }
        last_ = now;
        if (!pacing_) return 0.0;
    }
    // One deadline per period; a late frame starts the count again instead of being followed
    // by a burst of frames that catch up.
    deadline_ += period_;
    if (deadline_ < now) deadline_ = now;
    last_ = now;
    return deadline_ - now;
}
