// The player's overlay: the part on screen, the time, a bar with the parts as chapters, the
// pause and volume state, and on request the list of keys. It is drawn into a picture of its
// own that the console shows over the frames, so no frame of the show ever holds it.
#pragma once

#include <span>

#include "image/surface.h"

struct OverlayState {
    int part = -1;                     // the part on screen, its index in kTimeline; -1: none
    double seconds = 0.0;              // the music time of the frame on screen
    double duration = 0.0;             // the show's length in seconds
    std::span<const double> chapters;  // the music time each part starts at, in timeline order
    bool paused = false;
    bool muted = false;
    int volumePercent = 100;
    bool help = false;  // the list of keys
};

class Overlay {
  public:
    Overlay();
    ~Overlay();

    // The state drawn into the overlay picture (ARGB, transparent where nothing is drawn), a
    // whole multiple of the console's 320x200.
    const Surface& Draw(const OverlayState& state);

  private:
    Surface picture_;
};
