// The runs of the show behind one host, a frame per Step: the display opened on the first
// step, then the show once or, with Loop demo, again after every normal end. The quit key, a
// fatal error or the host's Quit end the runs through the same log lines: the cause, then the
// music stopped and freed when a song is loaded.
#pragma once

#include <functional>
#include <memory>
#include <string>

#include "effects/rand15.h"
#include "show/settings.h"
#include "show/show.h"

class DataSource;
class Display;
class Log;
class MusicPlayer;

class Player {
  public:
    // data, firstPart, frameStep and startSeconds as for Show.
    Player(const DemoSettings& settings, Display& display, MusicPlayer& music, Log& log,
           DataSource& data, int firstPart = 0, double frameStep = 0.0, double startSeconds = 0.0);
    ~Player();

    // One frame. False once the runs are over: nothing was presented then, and the host
    // closes its display and reports Failure() when there is one.
    bool Step(const FrameInput& input);
    // Ends the runs as the quit key does (an offline run that has all the frames it wants).
    void Quit();

    bool Running() const { return !done_; }
    // The message of the fatal error that ended the runs; empty after a normal end or a quit.
    const std::string& Failure() const { return failure_; }
    // The part on screen, its index in kTimeline; -1 while loading, fading or ended.
    int CurrentPart() const { return show_ ? show_->CurrentPart() : -1; }
    // The music order and row the parts read on the latest frame; -1 without a run.
    int MusicOrder() const { return show_ ? show_->MusicOrder() : -1; }
    int MusicRow() const { return show_ ? show_->MusicRow() : -1; }
    // Called when a part starts, with its index in kTimeline.
    std::function<void(int part)> onPart;

  private:
    void End(const std::string& cause);

    const DemoSettings& settings_;
    Display& display_;
    MusicPlayer& music_;
    Log& log_;
    DataSource& data_;
    int firstPart_;
    double frameStep_;
    double startSeconds_;
    bool displayOpen_ = false;
    bool done_ = false;
    std::string failure_;
    Rand15 random_;  // one sequence through every run of a looping show
    std::unique_ptr<Show> show_;
};
