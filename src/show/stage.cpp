#include "show/stage.h"

#include <cmath>

#include "audio/music.h"
#include "show/display.h"
#include "show/dynamic_error.h"
#include "show/log.h"

Stage::Stage(const DemoSettings& settings, Display& display, Music& music)
    : settings_(settings), display_(display), music_(music), console_(display.GetConsole()) {}

std::optional<int> Stage::MusicOrder() const {
    if (!settings_.noSound) {
        const std::optional<Music::Position> position = music_.GetPosition();
        if (!position) return std::nullopt;
        return position->order;
    }
    const double t = musicTimer_ ? musicTimer_->Time() : 0.0;
    return static_cast<int>(t / static_cast<double>(ORDER_SECONDS));
}

int Stage::GetMusicRow() const {
    if (!settings_.noSound) return music_.GetRow();
    const double t = musicTimer_ ? musicTimer_->Time() : 0.0;
    const double order = static_cast<double>(ORDER_SECONDS);
    return static_cast<int>(std::fmod(t, order) * 64.0 / order);
}

void Stage::ReadMusic() {
    row = GetMusicRow();
    order = GetMusicOrder();
}

void Stage::StartMusic() {
    LogLine("Playing music");
    music_.PlaySong();
    musicTimer_.emplace();
    musicTimer_->Start();
    frameTimer_.Start();
    effectTimer.Set(0.0);
    partTimer.Set(0.0);
    frameCounter_ = 0;
    lastOrder = GetMusicOrder();
}

void Stage::StopMusic() {
    music_.StopSong();
    if (musicTimer_) musicTimer_->Stop();
}

bool Stage::PartRunning(int endOrder) {
    if (console_.KeyPressed()) {
        const Key key = console_.ReadKey();
        if (key == Key::Quit()) throw QuitRequest();
        if (settings_.debug) {
            // Both clocks jump to the start of the end order.
            music_.SetOrder(endOrder);
            if (musicTimer_) musicTimer_->Set(endOrder * static_cast<double>(ORDER_SECONDS));
        }
    }
    return GetMusicOrder() < endOrder;
}

bool Stage::KeyPressed() {
    if (!console_.KeyPressed()) return false;
    if (console_.ReadKey() == Key::Quit()) throw QuitRequest();
    return true;
}

void Stage::BeginPart(const char* logLine) {
    LogLine(logLine);
    frameTimer_.Set(0.0);
    frameCounter_ = 0;
}

void Stage::EndPart() {
    const double seconds = frameTimer_.Time();
    LogLinef("Part done - Framerate: %0.1f", seconds > 0.0 ? frameCounter_ / seconds : 0.0);
}

void Stage::Present(Surface& surface) {
    display_.PresentFrame(surface);
    ++frameCounter_;
}
