/*
 * Runs the show start to end: Run calls Load, LoadingFade, StartMusic, PlayTimeline and EndOfRun
 * in that order, and any DynamicError skips the remaining steps. Load fills loadingPicture_ and
 * the parts, the fade shows and then frees the picture, and EndOfRun stops the music and releases
 * the parts. With "No sound", musicTimer_ stands in for the module's position; it exists only from
 * StartMusic until EndOfRun. PartRunning, BeginPart, EndPart and Present are the frame-loop steps
 * each timeline part uses.
 */
#include "driver/show.h"

#include <cmath>

#include "archive/file_load.h"
#include "archive/targa.h"
#include "driver/dynamic_error.h"
#include "driver/log.h"
#include "driver/part_objects.h"
#include "driver/timeline.h"
#include "effects/compositing.h"
#include "effects/scale_table.h"

Show::Show(const DemoSettings& settings, Display& display, Music& music)
    : settings_(settings), display_(display), music_(music), console_(display.GetConsole()) {}

Show::~Show() = default;

void Show::Run() {
    Load();
    LoadingFade();
    StartMusic();
    PlayTimeline();
    EndOfRun();
}

void Show::Load() {
    LogLine("Loading demo");
    loadingPicture_ = LoadTarga("loading.tga");
    if (!loadingPicture_) throw DynamicError("error loading loading.tga");
    display_.ShowPicture(*loadingPicture_);

    LogLine("Loading module Kablotz.xm");
    auto moduleData = FileLoad("kablotz.xm");
    // A missing file or data libopenmpt cannot play throws, so nothing is loaded after it.
    if (!moduleData || !music_.LoadSong(std::move(*moduleData))) {
        LogLine("Music load failed");
        throw DynamicError("error loading Kablotz.xm");
    }
    music_.SetMasterVolume(64);

    // Started after the module load, so the logged time covers the tables and parts.
    loadTimer_.Start();
    LogLine("Initializing tables and parts");
    LoadParts();

    LogLinef("Loading time: %0.1f seconds", loadTimer_.Time());
}

void Show::LoadingFade() {
    partTimer_.Start();
    effectTimer_.Start();
    partTimer_.Set(0.0);
    // The last 0.2 s of the 1.2 s are black: FadeCopy clamps the level at 0.
    while (partTimer_.Time() < 1.2) {
        FadeCopy(frameSurface_, *loadingPicture_, static_cast<float>(1.0 - partTimer_.Time()));
        display_.PresentFrame(frameSurface_);
    }
    loadingPicture_.reset();
}

void Show::StartMusic() {
    LogLine("Playing music");
    music_.PlaySong();
    musicTimer_.emplace();
    musicTimer_->Start();
    frameTimer_.Start();
    effectTimer_.Set(0.0);
    partTimer_.Set(0.0);
    frameCounter_ = 0;
    lastOrder_ = GetMusicOrder();
}

int Show::GetMusicOrder() const {
    if (!settings_.noSound) return music_.GetOrder();
    const double t = musicTimer_ ? musicTimer_->Time() : 0.0;
    // Whole orders elapsed, e.g. 2.5 orders' time gives order 2; before StartMusic there is no
    // timer, so 0.
    return static_cast<int>(t / static_cast<double>(ORDER_SECONDS));
}

int Show::GetMusicRow() const {
    if (!settings_.noSound) return music_.GetRow();
    const double t = musicTimer_ ? musicTimer_->Time() : 0.0;
    const double order = static_cast<double>(ORDER_SECONDS);
    // The share of the current order scaled to 64 rows: halfway through an order gives row 32.
    return static_cast<int>(std::fmod(t, order) * 64.0 / order);
}

bool Show::PartRunning(int endOrder) {
    if (console_.KeyPressed()) {
        const Key key = console_.ReadKey();
        // Run does not catch this, so EndOfRun is skipped on quit.
        if (key == Key::Quit()) throw DynamicError("quit");
        // Other keys are read and dropped.
        if (settings_.debug) {
            // Both clocks jump to the start of the end order.
            music_.SetOrder(endOrder);
            // Offline of sound the loop ends on this call; the module's reported order follows
            // only once the jump is heard.
            if (musicTimer_) musicTimer_->Set(endOrder * static_cast<double>(ORDER_SECONDS));
        }
    }
    return GetMusicOrder() < endOrder;
}

void Show::BeginPart(const char* logLine) {
    LogLine(logLine);
    frameTimer_.Set(0.0);
    frameCounter_ = 0;
}

void Show::EndPart() {
    const double seconds = frameTimer_.Time();
    // Guards against dividing by zero when no time has passed.
    LogLinef("Part done - Framerate: %0.1f", seconds > 0.0 ? frameCounter_ / seconds : 0.0);
}

void Show::Present(Surface& surface) {
    display_.PresentFrame(surface);
    ++frameCounter_;
}

void Show::EndOfRun() {
    musicTimer_.reset();
    LogLine("Stopping music");
    music_.StopAllSongs();
    LogLine("Freeing module");
    music_.FreeSong();
    ReleaseParts();
}
