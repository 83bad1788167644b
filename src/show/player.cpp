/*
 * Drives one Show at a time over the frames the platform hands to Step, and adds pausing, seeking,
 * frame stepping, volume and quitting around it. Step turns platform time into show time by
 * subtracting shift_. A pause freezes show time at showNow_, and resuming moves shift_ so the show
 * goes on one grid step later. A seek builds a new Show from part 0 at the target time, with the
 * random generator as it was when the current run began, so the run's random draws repeat. After
 * End, or after the last run when not looping, done_ makes every Step return false.
 */
#include "show/player.h"

#include <algorithm>
#include <cmath>
#include <exception>
#include <vector>

#include "audio/music_player.h"
#include "platform/timer.h"
#include "show/display.h"
#include "show/dynamic_error.h"
#include "show/log.h"
#include "show/stage.h"
#include "show/timeline.h"

namespace {

// Within this much of its start, "previous part" goes to the part before.
constexpr double kPartStartSeconds = 1.0;

}  // namespace

// The volume is clamped to 0..100; the display is set up on the first Step, not here.
Player::Player(const DemoSettings& settings, Display& display, MusicPlayer& music, Log& log,
               DataSource& data, int firstPart, double frameStep, double startSeconds)
    : settings_(settings),
      display_(display),
      music_(music),
      log_(log),
      data_(data),
      firstPart_(firstPart),
      frameStep_(frameStep),
      startSeconds_(startSeconds),
      volumePercent_(std::clamp(settings.volume, 0, 100)) {}

Player::~Player() = default;

std::span<const double> Player::Chapters() {
    // Built once, on first use: each timeline part's first order times ORDER_SECONDS, which is its
    // start in seconds.
    static const std::vector<double> chapters = [] {
        std::vector<double> starts;
        for (size_t p = 0; p < kTimeline.size(); ++p)
            starts.push_back(FirstOrder(static_cast<int>(p)) * static_cast<double>(ORDER_SECONDS));
        return starts;
    }();
    return chapters;
}

double Player::Duration() {
    return kTimeline.back().endOrder * static_cast<double>(ORDER_SECONDS);
}

int Player::MasterVolume() const {
    // Maps 0..100 percent to 0..64 with rounding: 50 gives (3200 + 50) / 100 = 32, and 33 gives
    // 21. Muted gives 0.
    return muted_ ? 0 : (64 * volumePercent_ + 50) / 100;
}

void Player::NewShow(int firstPart, double startSeconds, bool seek) {
    // The random state a run starts from is kept so that seeks can go back to it.
    if (!seek) runRandom_ = random_;
    // A seek starts the run on screen again from its own start, random draws included.
    if (seek) random_ = runRandom_;
    // The old show is destroyed before the new one is built, so the two never exist at once.
    show_.reset();
    show_ = std::make_unique<Show>(settings_, display_, music_, log_, random_, data_, firstPart,
                                   frameStep_, startSeconds);
    // Reads onPart at each call, so a handler set on the Player later still receives the parts.
    show_->onPart = [this](int part) {
        if (onPart) onPart(part);
    };
    show_->SetMasterVolume(MasterVolume());
    show_->SetEndSeconds(endSeconds_);
    if (seek) show_->SkipLoadingPicture();
}

bool Player::Step(const FrameInput& input) {
    if (done_) return false;
    try {
        // Setting up the display inside the try lets its failures end the run the same way the
        // show's failures do.
        if (!displayOpen_) {
            display_.Setup(settings_);
            displayOpen_ = true;
        }
        FrameInput frame = input;
        if (paused_ && Playing()) {
            // Held, the show reads no keys but the quit key.
            for (const Key& key : input.keys) {
                if (key == Key::Quit()) {
                    End("quit");
                    return false;
                }
            }
            // Show time stays at showNow_ while the show is held.
            frame.keys = {};
            frame.now = showNow_;
            if (seekTo_) {
                return Seek(frame);
            } else if (frameSteps_ > 0) {
                // Only one step is taken, and it moves show time by exactly one grid step, however
                // much real time has passed.
                frameSteps_ = 0;
                showNow_ += GridStep();
                frame.now = showNow_;
            } else {
                // The held frame again, keys aside for when the show goes on.
                display_.GetConsole().Update();
                return true;
            }
            return StepShow(frame);
        }
        if (resuming_) {
            // The show goes on with the frame after the held one.
            resuming_ = false;
            // Example: held at 10.0 s with a grid step of 0.02 s and resumed when the platform
            // time is 30.0 s, shift_ becomes 19.98 and show time becomes 10.02.
            shift_ = input.now - (showNow_ + GridStep());
        }
        showNow_ = input.now - shift_;
        frame.now = showNow_;
        if (seekTo_) return Seek(frame);
        return StepShow(frame);
    } catch (const std::exception& e) {
        // A failure of the show, or of the platform below it (display, memory).
        failure_ = e.what();
        // An exception with an empty message still leaves a non-empty failure text.
        if (failure_.empty()) failure_ = "unknown error";
        End(e.what());
    }
    return false;
}

bool Player::StepShow(FrameInput frame) {
    for (;;) {
        // Builds the show on the first step and again after a looping run ends, each time from the
        // configured part and start time.
        if (!show_) NewShow(firstPart_, startSeconds_, false);
        switch (show_->Step(frame)) {
            case StepResult::kFrame:
                return true;
            case StepResult::kQuit:
                End("quit");
                return false;
            case StepResult::kFinished:
                // A finished run drops any pause, pending seek and frame step, so the next run
                // starts out playing.
                show_.reset();
                if (paused_) {
                    paused_ = false;
                    music_.SetPaused(false);
                }
                seekTo_.reset();
                frameSteps_ = 0;
                if (!settings_.loopDemo) {
                    done_ = true;
                    return false;
                }
                frame.keys = {};  // the ended run has taken them
                // The loop builds the next run and steps it within this same call, so this frame
                // is not left without one.
                break;
        }
    }
}

bool Player::Seek(const FrameInput& frame) {
    // The request is cleared before stepping, so it is handled only once.
    const double to = *seekTo_;
    seekTo_.reset();
    frameSteps_ = 0;
    // SeekTo clamps to Duration, so this catches a seek to the very end, where the current show is
    // told to finish instead of a new one being built.
    if (to >= Duration()) {
        log_.Line("Seeking to the end");
        show_->Finish();
        return StepShow(frame);
    }
    log_.Linef("Seeking to %.3f seconds", to);
    // How long the seek takes, on the steady clock whatever clock the frames run on.
    SteadyClock steady;
    Timer seekTimer(steady);
    seekTimer.Start();
    // The new show always starts from part 0 at the target time, whichever part the target lies
    // in.
    NewShow(0, to, true);
    const bool going = StepShow(frame);
    // This is logged only when the show goes on; a quit or an end during the seek logs nothing.
    if (going) log_.Linef("Seek done in %.3f seconds", seekTimer.Time());
    return going;
}

void Player::SetPaused(bool paused) {
    // Nothing happens when nothing plays or the state is unchanged. Pausing drops pending frame
    // steps, and resuming makes the next Step re-base the clock.
    if (!Playing() || paused == paused_) return;
    paused_ = paused;
    music_.SetPaused(paused);
    if (paused) {
        frameSteps_ = 0;
    } else {
        resuming_ = true;
    }
    log_.Linef("%s at %.3f seconds (music order %d, row %d)", paused ? "Paused" : "Playing on",
               MusicSeconds(), MusicOrder(), MusicRow());
}

void Player::SeekTo(double seconds) {
    if (!Playing()) return;
    // A later request replaces a pending one.
    seekTo_ = std::clamp(seconds, 0.0, Duration());
    frameSteps_ = 0;
}

void Player::SeekBy(double seconds) {
    if (!Playing()) return;
    // Counts from a pending target, so two SeekBy(5) calls at 10 s before the next frame land at
    // 20 s.
    SeekTo((seekTo_ ? *seekTo_ : MusicSeconds()) + seconds);
}

void Player::PreviousPart() {
    const int part = CurrentPart();
    if (part < 0) return;
    const std::span<const double> starts = Chapters();
    const double start = starts[static_cast<size_t>(part)];
    // Example: with part 3 starting at 40 s, now at 40.5 s seeks to part 2's start, while now at
    // 41.5 s seeks to part 3's start.
    const double now = seekTo_ ? *seekTo_ : MusicSeconds();
    SeekTo(part == 0 || now - start > kPartStartSeconds ? start
                                                        : starts[static_cast<size_t>(part) - 1]);
}

void Player::NextPart() {
    const int part = CurrentPart();
    if (part < 0) return;
    const std::span<const double> starts = Chapters();
    const size_t next = static_cast<size_t>(part) + 1;
    // From the last part this seeks to the end, which finishes the run.
    SeekTo(next < starts.size() ? starts[next] : Duration());
}

void Player::StepFrame(int direction) {
    if (!paused_ || !Playing() || direction == 0) return;
    if (direction > 0) {
        // Forward steps don't add up: there is one per frame, and none while a seek waits.
        if (!seekTo_) frameSteps_ = 1;
        return;
    }
    const double step = GridStep();
    const double now = seekTo_ ? *seekTo_ : MusicSeconds();
    // Backward, the seek goes to the grid frame before the one FrameAtOrAfter gives for now, never
    // below frame 0.
    const int64_t frame = std::max<int64_t>(FrameAtOrAfter(now, step) - 1, 0);
    SeekTo(static_cast<double>(frame) * step);
}

void Player::SetMuted(bool muted) {
    muted_ = muted;
    // Sent to the music right away; a new show receives it from NewShow.
    music_.SetMasterVolume(MasterVolume());
}

void Player::SetVolume(int percent) {
    volumePercent_ = std::clamp(percent, 0, 100);
    music_.SetMasterVolume(MasterVolume());
}

PlayerStatus Player::Status() const {
    PlayerStatus status;
    status.part = CurrentPart();
    status.seconds = MusicSeconds();
    status.duration = Duration();
    status.paused = paused_;
    status.muted = muted_;
    status.volumePercent = volumePercent_;
    return status;
}

void Player::Quit() {
    // Quit does nothing once the player is done, so End runs only once through here.
    if (!done_) End("quit");
}

void Player::End(const std::string& cause) {
    done_ = true;
    // The quit key ends the run through the failure's lines, without being reported.
    log_.Linef("An exception occurred : %s", cause.c_str());
    // The music is stopped and freed only when a song is loaded, and the show is destroyed last.
    if (music_.HasSong()) {
        log_.Line("Stopping music");
        music_.StopAllSongs();
        log_.Line("Freeing module");
        music_.FreeSong();
    }
    show_.reset();
}
