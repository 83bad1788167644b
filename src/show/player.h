// The runs of the show behind one host, a frame per Step: the display opened on the first
// step, then the show once or, with Loop demo, again after every normal end. The quit key, a
// fatal error or the host's Quit end the runs through the same log lines: the cause, then the
// music stopped and freed when a song is loaded.
//
// The controls of a viewer (pause, seek, parts, frame steps, volume) act on the run on screen
// once its parts play; before that (the loading picture and its fade) they are ignored. They
// take effect on the next Step:
//   - Pause holds the pictures and the music together: the host's clock runs on, the show's
//     stands still, and every Step shows the held frame again. Resume goes on from there.
//   - A seek to a music time T makes a new run that starts at T as --from does (the parts
//     before it set up unseen, its part run unseen on the frame grid up to the first frame at
//     or after T), without the loading picture and its fade; its first frame is the one a full
//     run shows at that music time, and the song goes on from there.
//   - While paused, a frame step forward makes the next frame of the grid, a step back seeks
//     to the frame of the grid before the one on screen.
// Offline hosts (bench, capture) never call them.
#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>

#include "effects/rand15.h"
#include "show/settings.h"
#include "show/show.h"

class DataSource;
class Display;
class Log;
class MusicPlayer;

// What a viewer's overlay shows of the run.
struct PlayerStatus {
    int part = -1;          // the part on screen, its index in kTimeline; -1: none yet
    double seconds = 0.0;   // the music time of the frame on screen
    double duration = 0.0;  // the music time at which the show ends
    bool paused = false;
    bool muted = false;
    int volumePercent = 100;  // of the module's own level
};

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
    // Every run ends normally before its first frame at or after this music time (0: none).
    void SetEndSeconds(double seconds) { endSeconds_ = seconds; }

    // The viewer's controls (see above).
    bool Playing() const { return CurrentPart() >= 0; }
    void SetPaused(bool paused);
    void TogglePause() { SetPaused(!paused_); }
    bool Paused() const { return paused_; }
    // A seek to a music time; past the show's end it ends the run as the credits' end does.
    void SeekTo(double seconds);
    void SeekBy(double seconds);
    // The start of the part on screen when it has shown more than a second of it, else the
    // start of the part before.
    void PreviousPart();
    // The next part's start; from the credits, the end of the run.
    void NextPart();
    void Restart() { SeekTo(0.0); }
    // While paused: one frame forward (direction > 0) or back; ignored while playing.
    void StepFrame(int direction);
    void SetMuted(bool muted);
    bool Muted() const { return muted_; }
    // 0..100 % of the module's own level.
    void SetVolume(int percent);
    int Volume() const { return volumePercent_; }
    PlayerStatus Status() const;
    // The music time at which each part starts, in timeline order.
    static std::span<const double> Chapters();
    // The music time at which the show ends (the credits' end).
    static double Duration();

    bool Running() const { return !done_; }
    // The message of the fatal error that ended the runs; empty after a normal end or a quit.
    const std::string& Failure() const { return failure_; }
    // The part on screen, its index in kTimeline; -1 while loading, fading or ended.
    int CurrentPart() const { return show_ ? show_->CurrentPart() : -1; }
    // The music order and row the parts read on the latest frame; -1 without a run.
    int MusicOrder() const { return show_ ? show_->MusicOrder() : -1; }
    int MusicRow() const { return show_ ? show_->MusicRow() : -1; }
    // The music time of the latest frame; 0 without a run.
    double MusicSeconds() const { return show_ ? show_->MusicSeconds() : 0.0; }
    // Called when a part starts, with its index in kTimeline.
    std::function<void(int part)> onPart;

  private:
    void End(const std::string& cause);
    void NewShow(int firstPart, double startSeconds, bool seek);
    // Steps the show at the show's own time; false once the runs are over.
    bool StepShow(FrameInput frame);
    // The pending seek: a new run from its time, or the end of the run past the show's end,
    // and its first frame.
    bool Seek(const FrameInput& frame);
    int MasterVolume() const;
    double GridStep() const { return FrameGrid(frameStep_); }

    const DemoSettings& settings_;
    Display& display_;
    MusicPlayer& music_;
    Log& log_;
    DataSource& data_;
    int firstPart_;
    double frameStep_;
    double startSeconds_;
    double endSeconds_ = 0.0;
    bool displayOpen_ = false;
    bool done_ = false;
    std::string failure_;
    Rand15 random_;     // one sequence through every run of a looping show
    Rand15 runRandom_;  // the sequence where the run on screen started, for its seeks
    std::unique_ptr<Show> show_;

    // The show's clock is the host's less shift_, which grows by every pause.
    double shift_ = 0.0;
    double showNow_ = 0.0;  // the show's time of the latest frame
    bool paused_ = false;
    bool resuming_ = false;  // the next Step sets shift_ so that the show goes on from showNow_
    std::optional<double> seekTo_;
    int frameSteps_ = 0;
    bool muted_ = false;
    int volumePercent_ = 100;
};
