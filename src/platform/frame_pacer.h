// FramePacer: keeps a window's frame rate at the display's refresh rate when presenting does
// not wait for the vertical blank (no vsync: a virtual X server, a driver that ignores the
// swap interval), so that the show does not render frames nobody sees on a core of its own.
//
// It watches the intervals between presents: while vsync works they are about one refresh
// period (or longer), and the pacer does nothing. Once a run of frames comes clearly faster
// than the refresh rate, vsync is taken to be missing for good and every later present is held
// back to the next refresh deadline.
#pragma once

#include <cstddef>

class FramePacer {
  public:
    static constexpr int kWatchFrames = 30;  // fast frames in a row that show there is no vsync

    explicit FramePacer(double refreshHz = 60.0);

    // Called right after each present at time `now` (seconds, any steady origin); returns how
    // long to wait before drawing the next frame (0 while vsync paces the frames).
    double AfterPresent(double now);

    bool Pacing() const { return pacing_; }
    double Period() const { return period_; }

  private:
    double period_;
    double last_ = -1.0;     // the previous present
    double deadline_ = 0.0;  // when pacing: the time the next frame may start
    int fastFrames_ = 0;     // consecutive intervals well below the period
    bool pacing_ = false;
};
