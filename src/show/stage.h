// Stage: what the parts of the timeline work with. It holds the part objects, the 320x200
// frame and work surfaces and the 160x100 quarter surface, the part and effect timers, the
// music position and the keys the host passed in, and the checks every part shares:
// PartRunning before a frame, Present at its end, BeginPart and EndPart around a part.
#pragma once

#include <cstdint>
#include <deque>
#include <optional>

#include "image/surface.h"
#include "platform/platform.h"
#include "platform/timer.h"
#include "show/part_objects.h"
#include "show/settings.h"

class Display;
class Log;
class MusicPlayer;

// The time unit of the script: one music order of 64 rows, held as a 32-bit float.
constexpr float ORDER_SECONDS = 3.84f;

// The index of the first frame of a grid of period `step` (from 0) at or after `seconds`; the
// margin keeps a frame that lands on it to within rounding from moving to the next.
int64_t FrameAtOrAfter(double seconds, double step);

// The clock of the stage's timers: the frame clock moved on by a shift, or held at one
// reading while parts are skipped.
class StageClock final : public Clock {
  public:
    explicit StageClock(const Clock& base) : base_(&base) {}
    double Now() const override { return held_ ? heldAt_ : base_->Now() + shift_; }
    double BaseNow() const { return base_->Now(); }
    void Hold(double reading) {
        held_ = true;
        heldAt_ = reading;
    }
    void Release(double shift) {
        held_ = false;
        shift_ = shift;
    }

  private:
    const Clock* base_;
    bool held_ = false;
    double heldAt_ = 0.0;
    double shift_ = 0.0;
};

class Stage {
  public:
    Stage(const DemoSettings& settings, Display& display, MusicPlayer& music, Log& log);

    // The music order heard now: the module's, or with "No sound" musicTimer's. While the sound
    // output has not yet played the song's first frame (just after the start or a seek) the
    // music timer stands in; unknown only before the music starts.
    std::optional<int> MusicOrder() const;
    // The music position the parts read, an unknown order read as 0 (the song's start).
    int GetMusicOrder() const { return MusicOrder().value_or(0); }
    int GetMusicRow() const;
    // Reads r = GetMusicRow, then o = GetMusicOrder, into row and order.
    void ReadMusic();

    // Starts the music and its clock; the part timers and the frame counter start at 0. With
    // firstOrder > 0 the music starts there, on the frame a full run first reaches it when
    // frameStep (the frame period of an offline run) is given, and the timers run as if the
    // song had played from order 0.
    void StartMusic(int firstOrder = 0, double frameStep = 0.0);
    // The music time (seconds from order 0) at which a full run first sees `order`.
    double OrderStartTime(int order) const;
    // Around a part that is skipped: it runs its set-up and release code on a clock held at
    // the time a full run reaches endOrder; PartRunning is false at once and nothing is
    // logged or presented. EndSkip lets the clock run on from the music's first order.
    void BeginSkip(int endOrder);
    void EndSkip();
    bool Skipping() const { return skipOrder_ >= 0; }

    // The music clock stops with the song (a key in the credits).
    void StopMusic();
    // Ends the run's music clock.
    void EndMusic() { musicTimer_.reset(); }
    // The music clock: seconds of music from order 0 at the frame's time; 0 before the music.
    double MusicSeconds() const { return musicTimer_ ? musicTimer_->Time() : 0.0; }

    // Before every frame: the quit key ends the part and asks the show to quit (QuitRequested);
    // with Debug any other key jumps both clocks to the end order. True while the music order
    // is below endOrder.
    bool PartRunning(int endOrder);
    // The credits' own key check: true when a key was pressed; the quit key also sets
    // QuitRequested.
    bool KeyPressed();
    bool QuitRequested() const { return quit_; }
    void BeginPart(const char* logLine);
    void EndPart();
    void Present(Surface& surface);
    // While silent the frames are made as usual but Present shows and counts none of them, and
    // the music position is read from the music clock (the frames run ahead of the song). The
    // part's frame rate is measured from the end of the silence.
    void SetSilent(bool silent);
    bool Silent() const { return silent_; }

    // The frame's time, from the host, read by every timer until the next frame.
    void SetFrameTime(double now) { frameClock_.Set(now); }
    // Keys pressed since the previous frame; the parts read one per frame.
    void AddKey(const Key& key) { keys_.push_back(key); }

    double PartTime() const { return partTimer.Time(); }
    double EffectTime() const { return effectTimer.Time(); }

  private:
    // The time the host gave with the frame being made, so that every timer of one frame reads
    // the same instant; before the clocks and timers that read it.
    VirtualClock frameClock_;
    StageClock clock_{frameClock_};

  public:
    PartObjects parts;
    Surface frame{320, 200};
    Surface work{320, 200};
    Surface quarter{160, 100};
    Timer partTimer{clock_};
    Timer effectTimer{clock_};

    int order = 0;  // o and r of the latest ReadMusic
    int row = 0;
    int lastOrder = 0;
    int lastRow = 0;
    uint32_t tint[2] = {0, 0};  // the Carflip part's two random tint components

  private:
    const DemoSettings& settings_;
    Display& display_;
    MusicPlayer& music_;
    Log& log_;
    Timer frameTimer_{clock_};
    std::optional<Timer> musicTimer_;  // on the frame clock, never held
    std::deque<Key> keys_;
    bool quit_ = false;
    int frameCounter_ = 0;
    double frameStep_ = 0.0;
    int skipOrder_ = -1;  // the order a skipped part ends at; -1 when not skipping
    bool silent_ = false;
    double songStart_ = 0.0;  // the stage clock at order 0 of the song
    double firstTime_ = 0.0;  // the music time the song started at
};
