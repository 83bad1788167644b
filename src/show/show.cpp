#include "show/show.h"

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "archive/data_source.h"
#include "audio/music.h"
#include "effects/compositing.h"
#include "show/display.h"
#include "show/dynamic_error.h"
#include "show/log.h"
#include "show/part_objects.h"
#include "show/timeline.h"

namespace {

// How much shorter than the show's orders the song may measure (a row at most): the player
// counts the song's own rows, the show its 3.84 s orders.
constexpr double kModuleSlackSeconds = 0.06;

}  // namespace

Show::Show(const DemoSettings& settings, Display& display, Music& music, DataSource& data,
           int firstPart, double frameStep)
    : display_(display),
      music_(music),
      data_(data),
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
    auto loading = LoadTarga(data_, "loading.tga");
    if (!loading) throw DynamicError("error loading loading.tga: " + loading.error());
    loadingPicture_ = std::move(*loading);
    if (loadingPicture_->Width() != 320 || loadingPicture_->Height() != 200)
        throw DynamicError(PictureSizeError("loading.tga", *loadingPicture_, "320x200"));
    display_.ShowPicture(*loadingPicture_);

    LoadModule();
    music_.SetMasterVolume(64);

    loadTimer_.Start();
    LogLine("Initializing tables and parts");
    LoadPartObjects(data_, stage_.parts);

    LogLinef("Loading time: %0.1f seconds", loadTimer_.Time());
}

void Show::LoadModule() {
    LogLine("Loading module Kablotz.xm");
    static const char kName[] = "kablotz.xm";
    auto failWith = [&](const std::string& cause) {
        LogLine("Music load failed");
        throw DynamicError("error loading Kablotz.xm: " + cause);
    };
    auto moduleData = data_.Load(kName);
    if (!moduleData) failWith(moduleData.error());
    const std::string origin = data_.Origin(kName);
    auto fail = [&](const std::string& cause) { failWith(origin + ": " + cause); };
    if (!music_.LoadSong(std::move(*moduleData))) {
        const std::vector<std::string>& said = music_.LoadProblems();
        fail("not a module that can be played" + (said.empty() ? "" : " (" + said.back() + ")"));
    }
    // A module the player had to mend while loading (cut short, damaged fields) plays
    // wrongly or in silence.
    if (!music_.LoadProblems().empty()) {
        std::string said;
        for (const std::string& line : music_.LoadProblems())
            said += (said.empty() ? "" : "; ") + line;
        fail(said);
    }
    // The parts end on orders of the song: one too short, or one that ends or jumps back
    // early, would hold the show in a part until the stuck-show limit.
    const int needed = kTimeline.back().endOrder;
    if (music_.OrderCount() < needed) {
        fail("has " + std::to_string(music_.OrderCount()) + " orders, the show needs at least " +
             std::to_string(needed));
    }
    const double seconds = music_.DurationSeconds();
    const double neededSeconds = needed * static_cast<double>(ORDER_SECONDS);
    if (seconds >= 0.0 && seconds < neededSeconds - kModuleSlackSeconds) {
        char line[160];
        std::snprintf(line, sizeof line,
                      "plays %.1f s before it ends or jumps back, the show needs %.1f s "
                      "(%d orders of %.2f s)",
                      seconds, neededSeconds, needed, static_cast<double>(ORDER_SECONDS));
        fail(line);
    }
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
