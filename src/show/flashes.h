// Full-screen flashes: how bright a frame is, a counter of the flashes in a sequence of frames,
// and a softener that keeps them out of the frames it is handed.
//
// Brightness: the mean Rec. 601 luma of a frame's pixels (0x00RRGGBB), 0.299 R + 0.587 G +
// 0.114 B, on the scale of the channels (0..255). The top byte is ignored.
//
// A flash: the brightness of a frame more than kFlashRise (60) levels above the lowest of the
// kFlashWindow (3) frames before it, i.e. a rise of more than 60/255 within 3 frames. Consecutive
// frames that each rise so are one flash; the next flash needs a frame that does not.
//
// The softener limits how fast the brightness of the frames it passes on may rise: at most
// kSoftStep (18) levels above the previous frame it passed on, so at most 54 levels in any three
// frames. A frame that would rise faster is scaled toward black by one factor for all channels
// (its picture stays, only darker) until its brightness is at that limit; the frames after it
// catch up by kSoftStep a frame. Frames whose brightness falls, stays or rises slowly pass
// unchanged, so cuts and motion stay.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

#include "image/surface.h"

inline constexpr double kFlashRise = 60.0;
inline constexpr int kFlashWindow = 3;
inline constexpr double kSoftStep = 18.0;

// The sums of the three channels of `count` pixels.
struct ChannelSums {
    uint64_t red = 0;
    uint64_t green = 0;
    uint64_t blue = 0;
};
ChannelSums SumChannels(const uint32_t* pixels, size_t count);
// The plain loop SumChannels must match.
ChannelSums SumChannelsReference(const uint32_t* pixels, size_t count);

// The mean luma of `count` pixels (0 for none), and of a whole surface.
double MeanBrightness(const uint32_t* pixels, size_t count);
double MeanBrightness(const Surface& frame);

// Counts flashes in the frames fed to it, in the order they were presented.
class FlashCounter {
  public:
    // The next frame's brightness; true when it starts a flash.
    bool Add(double brightness);
    bool AddFrame(const Surface& frame) { return Add(MeanBrightness(frame)); }
    int Count() const { return count_; }

  private:
    std::array<double, kFlashWindow> recent_{};  // the last frames' brightness, a ring
    int seen_ = 0;                               // frames fed so far, up to kFlashWindow
    int next_ = 0;                               // the ring's oldest entry
    bool rising_ = false;                        // the previous frame rose as a flash does
    int count_ = 0;
};

// Each channel v (0..255) scaled by factor / 256 with rounding: (v * factor + 128) >> 8, for
// factor 0..256 (256 leaves every channel as it is). The top byte is kept.
void ScaleChannels(const uint32_t* source, uint32_t* target, size_t count, int factor);
// The plain loop through a table of the 256 results, which ScaleChannels must match.
void ScaleChannelsReference(const uint32_t* source, uint32_t* target, size_t count, int factor);

class FlashSoftener {
  public:
    // Looks at the next frame to present. When it must be softened, writes it darkened into
    // `softened` (the frame's size; nothing is allocated) and returns it; otherwise returns the
    // frame itself, untouched.
    const Surface& Soften(const Surface& frame, Surface& softened);
    // The brightness of the frame passed on last (0 before the first).
    double LastBrightness() const { return last_; }
    // Forgets the frames passed on: the next one passes as it is.
    void Reset() { started_ = false; }

  private:
    bool started_ = false;
    double last_ = 0.0;
};
