// One run of the show, a frame at a time: the host calls Step with the frame's time and the
// keys pressed since the previous call, and decides when to call it (as fast as it can, on the
// display's refresh, or on a virtual clock). The steps: loading behind the loading picture, the
// fade, the nineteen parts in step with the music (kTimeline, played on the Stage), and the
// release of everything the run created.
#pragma once

#include <functional>
#include <memory>
#include <span>

#include "image/surface.h"
#include "platform/platform.h"
#include "platform/timer.h"
#include "show/settings.h"
#include "show/stage.h"

class DataSource;
class Display;
class Log;
class MusicPlayer;
class Rand15;
struct TimelinePart;

// The frame grid a start time is reached on when the host gives no frame period (the real-time
// display).
constexpr double kRealTimeFrameStep = 1.0 / 60.0;

// The frame grid of a run with frame period `frameStep`: that period offline, the real-time grid
// on the display (frameStep 0). Starts, seeks and frame steps all land on it.
constexpr double FrameGrid(double frameStep) {
    return frameStep > 0.0 ? frameStep : kRealTimeFrameStep;
}

// What the host hands the show with every frame.
struct FrameInput {
    double now = 0.0;             // seconds on the host's monotonic clock
    std::span<const Key> keys{};  // pressed since the previous frame
};

enum class StepResult {
    kFrame,     // a frame was presented; call again
    kFinished,  // the run ended normally (after the credits); nothing presented
    kQuit,      // the quit key was read; nothing presented, the run's objects are still held
};

class Show {
  public:
    // firstPart: the index in kTimeline of the part shown first (the ones before it are
    // skipped); frameStep: the frame period of an offline run, 0 on the real-time display.
    // startSeconds > 0: the music time of the first frame shown, which overrides firstPart: the
    // parts before its part are skipped, and that part runs from its start on the frame grid
    // without being shown up to the first frame at or after startSeconds.
    // random: the generator the parts draw from (Carflip's tints, the greetings' layout).
    // Every data file comes from `data`.
    Show(const DemoSettings& settings, Display& display, MusicPlayer& music, Log& log,
         Rand15& random, DataSource& data, int firstPart = 0, double frameStep = 0.0,
         double startSeconds = 0.0);
    ~Show();

    // Before the first Step: a seek in a running show. The loading picture and its fade are left
    // out; the first Step loads and shows the first frame.
    void SkipLoadingPicture() { skipLoadingPicture_ = true; }
    // Before the first Step: the run ends normally before the first frame whose music time is at
    // or after endSeconds (> 0).
    void SetEndSeconds(double endSeconds) { endSeconds_ = endSeconds; }
    // Before the first Step: the song's master volume (0..256, 64 = the module's own level).
    void SetMasterVolume(int volume) { masterVolume_ = volume; }

    // Makes and presents one frame. Throws DynamicError for a fatal condition.
    StepResult Step(const FrameInput& input);
    // Ends the run as the credits' end does: the next Step returns kFinished.
    void Finish();

    // The part on screen: its index in kTimeline, or -1 while loading and fading.
    int CurrentPart() const { return phase_ == Phase::kParts ? part_ : -1; }
    // The music order and row the parts read on the latest frame.
    int MusicOrder() const { return stage_.GetMusicOrder(); }
    int MusicRow() const { return stage_.GetMusicRow(); }
    // The music clock's seconds from order 0 at the latest frame; 0 before the music starts.
    double MusicSeconds() const { return stage_.MusicSeconds(); }
    // Called when a part is first shown (not for skipped ones), with its index in kTimeline.
    std::function<void(int part)> onPart;

  private:
    enum class Phase { kLoad, kFade, kParts, kDone };

    void Load();
    // Loads and checks the song; a module that cannot carry the show throws, naming the file
    // and the cause.
    void LoadModule();
    void StartFade();
    // The loading picture is gone: the music starts and the parts before the first are run
    // through skipped; with a start time the frames up to it are made unseen, on the frame grid
    // that ends at `now`. kFrame when the first frame to show is still to come.
    StepResult StartParts(double now);
    // Draws the next frame, moving on to the next part as the parts end; kFrame when one was
    // drawn.
    StepResult NextFrame();
    void EnterPart(int index);
    double GridStep() const { return FrameGrid(frameStep_); }
    // The part's leave step, then the release of what no later part uses.
    void LeavePart(const TimelinePart& part);
    void EndOfRun();

    Display& display_;
    MusicPlayer& music_;
    Log& log_;
    DataSource& data_;
    Stage stage_;
    int firstPart_;
    double frameStep_;
    double startSeconds_;
    Phase phase_ = Phase::kLoad;
    int part_ = 0;
    bool fadeStarted_ = false;
    bool skipLoadingPicture_ = false;
    double endSeconds_ = 0.0;
    int masterVolume_ = 64;
    std::unique_ptr<Surface> loadingPicture_;
};
