/*
 * Keeps the music position, the stage clock through skipped parts and the per-frame checks the
 * parts share. The order and row come from the music player's position while sound is on and the
 * stage is not silent, otherwise from the music timer on the frame clock; during a skip they
 * report the skipped part's end order at row 0. StartMusic must run before BeginSkip and EndSkip,
 * since it sets songStart_ and firstTime_, which they hold and release the stage clock with.
 * Present counts frames for the rate that EndPart logs.
 */
#include "show/stage.h"

#include <cmath>

#include "audio/music_player.h"
#include "show/display.h"
#include "show/dynamic_error.h"
#include "show/log.h"

// The margin is in frames: 2.0 s at step 1/60 can divide to 120.0000001 through rounding, and the
// margin keeps it at frame 120 rather than 121.
int64_t FrameAtOrAfter(double seconds, double step) {
    return static_cast<int64_t>(std::ceil(seconds / step - 1e-6));
}

Stage::Stage(const DemoSettings& settings, Display& display, MusicPlayer& music, Log& log)
    : settings_(settings), display_(display), music_(music), log_(log) {}

std::optional<int> Stage::MusicOrder() const {
    if (skipOrder_ >= 0) return skipOrder_;
    if (!settings_.noSound && !silent_) {
        const std::optional<MusicPlayer::Position> position = music_.GetPosition();
        if (position) return position->order;
        if (!musicTimer_) return std::nullopt;
    }
    const double t = musicTimer_ ? musicTimer_->Time() : 0.0;
    // From the timer each order lasts 3.84 s, so 8.0 s reads order 2.
    return static_cast<int>(t / static_cast<double>(ORDER_SECONDS));
}

int Stage::GetMusicRow() const {
    if (skipOrder_ >= 0) return 0;
    if (!settings_.noSound && !silent_) {
        const std::optional<MusicPlayer::Position> position = music_.GetPosition();
        if (position) return position->row;
        if (!musicTimer_) return 0;
    }
    const double t = musicTimer_ ? musicTimer_->Time() : 0.0;
    const double order = static_cast<double>(ORDER_SECONDS);
    // The time within the order scaled to 64 rows: 8.0 s leaves 0.32 s, and 0.32 × 64 / 3.84 =
    // 5.33 gives row 5.
    return static_cast<int>(std::fmod(t, order) * 64.0 / order);
}

void Stage::ReadMusic() {
    row = GetMusicRow();
    order = GetMusicOrder();
}

double Stage::OrderStartTime(int order) const {
    const double start = order * static_cast<double>(ORDER_SECONDS);
    if (frameStep_ <= 0.0) return start;
    // Offline the start rounds up to the grid: order 1 at step 1/30 is 115.2 frames, so frame 116
    // at 3.8667 s.
    return static_cast<double>(FrameAtOrAfter(start, frameStep_)) * frameStep_;
}

void Stage::StartMusic(int firstOrder, double frameStep) {
    log_.Line("Playing music");
    frameStep_ = frameStep;
    firstTime_ = firstOrder > 0 ? OrderStartTime(firstOrder) : 0.0;
    music_.PlaySong();
    if (firstOrder > 0) music_.SetOrder(firstOrder);
    musicTimer_.emplace(frameClock_);
    musicTimer_->Start();
    musicTimer_->Set(firstTime_);
    frameTimer_.Start();
    effectTimer.Set(0.0);
    partTimer.Set(0.0);
    frameCounter_ = 0;
    lastOrder = firstOrder > 0 ? 0 : GetMusicOrder();
    // From here the stage's clock reads as if the song had played from order 0.
    songStart_ = clock_.BaseNow();
    clock_.Release(firstTime_);
}

void Stage::BeginSkip(int endOrder) {
    skipOrder_ = endOrder;
    clock_.Hold(songStart_ + OrderStartTime(endOrder));
}

void Stage::EndSkip() {
    skipOrder_ = -1;
    clock_.Release(firstTime_);
    // The frame rate is measured from the end of the skip, not across the held clock.
    frameTimer_.Set(0.0);
}

void Stage::StopMusic() {
    music_.StopSong();
    if (musicTimer_) musicTimer_->Stop();
}

bool Stage::PartRunning(int endOrder) {
    if (Skipping()) return false;
    // Only one key is taken per call; the rest wait for later frames.
    if (!keys_.empty()) {
        const Key key = keys_.front();
        keys_.pop_front();
        if (key == Key::Quit()) {
            quit_ = true;
            return false;
        }
        if (settings_.debug) {
            // Both clocks jump to the start of the end order.
            music_.SetOrder(endOrder);
            if (musicTimer_) musicTimer_->Set(endOrder * static_cast<double>(ORDER_SECONDS));
        }
    }
    return GetMusicOrder() < endOrder;
}

bool Stage::KeyPressed() {
    if (keys_.empty()) return false;
    if (keys_.front() == Key::Quit()) quit_ = true;
    keys_.pop_front();
    return true;
}

void Stage::BeginPart(const char* logLine) {
    if (Skipping()) return;
    log_.Line(logLine);
    frameTimer_.Set(0.0);
    frameCounter_ = 0;
}

void Stage::EndPart() {
    if (Skipping()) return;
    const double seconds = frameTimer_.Time();
    // Zero elapsed seconds log a rate of 0.0 instead of dividing by zero.
    log_.Linef("Part done - Framerate: %0.1f", seconds > 0.0 ? frameCounter_ / seconds : 0.0);
}

void Stage::SetSilent(bool silent) {
    if (silent_ && !silent) {
        // Leaving silence restarts the counter and timer, so the unseen frames don't count toward
        // the part's rate.
        frameTimer_.Set(0.0);
        frameCounter_ = 0;
    }
    silent_ = silent;
}

void Stage::Present(Surface& surface) {
    if (silent_) return;
    display_.PresentFrame(surface);
    ++frameCounter_;
}
