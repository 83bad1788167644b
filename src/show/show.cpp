#include "show/show.h"

#include <algorithm>
#include <string>

#include "archive/file_load.h"
#include "audio/music.h"
#include "effects/compositing.h"
#include "show/display.h"
#include "show/dynamic_error.h"
#include "show/log.h"
#include "show/part_objects.h"
#include "show/timeline.h"

Show::Show(const DemoSettings& settings, Display& display, Music& music, int firstPart,
           double frameStep)
    : display_(display),
      music_(music),
      stage_(settings, display, music),
      firstPart_(std::clamp(firstPart, 0, static_cast<int>(kTimeline.size()) - 1)),
      frameStep_(frameStep) {}

Show::~Show() = default;

void Show::Run() {
    Load();
    LoadingFade();
    stage_.StartMusic(FirstOrder(firstPart_), frameStep_);
    PlayTimeline(stage_, firstPart_);
    EndOfRun();
}

void Show::Load() {
    LogLine("Loading demo");
    loadingPicture_ = LoadTarga("loading.tga");
    if (!loadingPicture_) {
        const std::string reason = FileLoadError();
        throw DynamicError(reason.empty() ? "error loading loading.tga"
                                          : "error loading loading.tga: " + reason);
    }
    if (loadingPicture_->Width() != 320 || loadingPicture_->Height() != 200)
        throw DynamicError(PictureSizeError("loading.tga", *loadingPicture_, "320x200"));
    display_.ShowPicture(*loadingPicture_);

    LogLine("Loading module Kablotz.xm");
    auto moduleData = FileLoad("kablotz.xm");
    if (!moduleData || !music_.LoadSong(std::move(*moduleData))) {
        LogLine("Music load failed");
        throw DynamicError("error loading Kablotz.xm");
    }
    // The parts end on orders of the song: one too short would hold the show in a part forever.
    const int needed = kTimeline.back().endOrder;
    if (music_.OrderCount() < needed) {
        LogLine("Music load failed");
        throw DynamicError("Kablotz.xm has " + std::to_string(music_.OrderCount()) +
                           " orders, the show needs at least " + std::to_string(needed));
    }
    music_.SetMasterVolume(64);

    loadTimer_.Start();
    LogLine("Initializing tables and parts");
    LoadPartObjects(stage_.parts);

    LogLinef("Loading time: %0.1f seconds", loadTimer_.Time());
}

void Show::LoadingFade() {
    Timer& timer = stage_.partTimer;
    timer.Start();
    stage_.effectTimer.Start();
    timer.Set(0.0);
    // The last 0.2 s of the 1.2 s are black: FadeCopy clamps the level at 0.
    while (timer.Time() < kLoadingFadeSeconds) {
        FadeCopy(stage_.frame, *loadingPicture_, static_cast<float>(1.0 - timer.Time()));
        display_.PresentFrame(stage_.frame);
    }
    loadingPicture_.reset();
}

void Show::EndOfRun() {
    stage_.EndMusic();
    LogLine("Stopping music");
    music_.StopAllSongs();
    LogLine("Freeing module");
    music_.FreeSong();
    stage_.parts = PartObjects{};
}
