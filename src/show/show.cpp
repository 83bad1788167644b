#include "show/show.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "archive/data_source.h"
#include "audio/music_player.h"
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

// The part a full run shows at frame `frame` of the grid: the last one whose first frame is at or
// before it.
int PartAtFrame(int64_t frame, double step) {
    int part = 0;
    for (int p = 1; p < static_cast<int>(kTimeline.size()); ++p) {
        const double start = FirstOrder(p) * static_cast<double>(ORDER_SECONDS);
        if (FrameAtOrAfter(start, step) <= frame) part = p;
    }
    return part;
}

}  // namespace

Show::Show(const DemoSettings& settings, Display& display, MusicPlayer& music, Log& log,
           Rand15& random, DataSource& data, int firstPart, double frameStep, double startSeconds)
    : display_(display),
      music_(music),
      log_(log),
      data_(data),
      stage_(settings, display, music, log),
      firstPart_(std::clamp(firstPart, 0, static_cast<int>(kTimeline.size()) - 1)),
      frameStep_(frameStep),
      startSeconds_(std::max(startSeconds, 0.0)) {
    stage_.parts.random = &random;
    if (startSeconds_ > 0.0) {
        firstPart_ = PartAtFrame(FrameAtOrAfter(startSeconds_, GridStep()), GridStep());
    }
}

Show::~Show() = default;

StepResult Show::Step(const FrameInput& input) {
    stage_.SetFrameTime(input.now);
    for (const Key& key : input.keys) stage_.AddKey(key);
    switch (phase_) {
        case Phase::kLoad:
            Load();  // presents the loading picture
            phase_ = Phase::kFade;
            if (!skipLoadingPicture_) return StepResult::kFrame;
            StartFade();
            loadingPicture_.reset();
            if (const StepResult started = StartParts(input.now); started != StepResult::kFrame)
                return started;
            break;
        case Phase::kFade:
            if (!fadeStarted_) StartFade();
            // The last 0.2 s of the 1.2 s are black: FadeCopy clamps the level at 0.
            if (stage_.partTimer.Time() < kLoadingFadeSeconds) {
                FadeCopy(stage_.frame, *loadingPicture_,
                         static_cast<float>(1.0 - stage_.partTimer.Time()));
                display_.PresentFrame(stage_.frame);
                return StepResult::kFrame;
            }
            loadingPicture_.reset();
            if (const StepResult started = StartParts(input.now); started != StepResult::kFrame)
                return started;
            break;
        case Phase::kParts:
            break;
        case Phase::kDone:
            return StepResult::kFinished;
    }
    return NextFrame();
}

StepResult Show::NextFrame() {
    for (;;) {
        const TimelinePart& part = kTimeline[static_cast<size_t>(part_)];
        if (endSeconds_ > 0.0 && !stage_.Silent() && stage_.MusicSeconds() >= endSeconds_) {
            stage_.EndPart();
            Finish();
            return StepResult::kFinished;
        }
        if (PartHasFrame(stage_, part)) {
            part.frame(stage_, part);
            return StepResult::kFrame;
        }
        if (stage_.QuitRequested()) return StepResult::kQuit;
        stage_.EndPart();
        LeavePart(part);
        if (static_cast<size_t>(++part_) == kTimeline.size()) {
            EndOfRun();
            phase_ = Phase::kDone;
            return StepResult::kFinished;
        }
        EnterPart(part_);
    }
}

void Show::Load() {
    log_.Line("Loading demo");
    auto picture = LoadTarga(data_, "loading.tga");
    if (!picture) throw DynamicError("error loading loading.tga: " + picture.error());
    if ((*picture)->Width() != 320 || (*picture)->Height() != 200)
        throw DynamicError(PictureSizeError("loading.tga", **picture, "320x200"));
    if (!skipLoadingPicture_) display_.ShowPicture(**picture);
    loadingPicture_ = std::move(*picture);

    LoadModule();
    music_.SetMasterVolume(masterVolume_);

    // How long the loading took, on the steady clock whatever clock the frames run on.
    SteadyClock steady;
    Timer loadTimer(steady);
    loadTimer.Start();
    log_.Line("Initializing tables and parts");
    // What the parts from the first one shown on draw with; the parts before are skipped.
    uint64_t needed = 0;
    for (size_t k = static_cast<size_t>(firstPart_); k < kTimeline.size(); ++k)
        needed |= kTimeline[k].uses;
    LoadPartObjects(data_, stage_.parts, log_, needed);

    log_.Linef("Loading time: %0.1f seconds", loadTimer.Time());
}

void Show::LoadModule() {
    log_.Line("Loading module Kablotz.xm");
    static const char kName[] = "kablotz.xm";
    auto failWith = [&](const std::string& cause) {
        log_.Line("Music load failed");
        throw DynamicError("error loading Kablotz.xm: " + cause);
    };
    auto moduleData = data_.Load(kName);
    if (!moduleData) failWith(moduleData.error());
    const std::string origin = data_.Origin(kName);
    auto fail = [&](const std::string& cause) { failWith(origin + ": " + cause); };
    const auto loaded = music_.LoadSong(std::move(*moduleData));
    if (!loaded) fail(loaded.error());
    // A module the player had to mend while loading (cut short, damaged fields) plays
    // wrongly or in silence.
    if (!loaded->empty()) {
        std::string said;
        for (const std::string& line : *loaded) said += (said.empty() ? "" : "; ") + line;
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

void Show::StartFade() {
    fadeStarted_ = true;
    stage_.partTimer.Start();
    stage_.effectTimer.Start();
    stage_.partTimer.Set(0.0);
}

StepResult Show::StartParts(double now) {
    // The unseen frames: from the first part's start on the grid up to the start time.
    const double step = GridStep();
    int64_t unseen = 0;
    if (startSeconds_ > 0.0) {
        const double partStart = FirstOrder(firstPart_) * static_cast<double>(ORDER_SECONDS);
        unseen = FrameAtOrAfter(startSeconds_, step) - FrameAtOrAfter(partStart, step);
    }
    stage_.SetFrameTime(now - static_cast<double>(unseen) * step);
    stage_.StartMusic(FirstOrder(firstPart_), frameStep_);
    phase_ = Phase::kParts;
    for (part_ = 0; part_ < firstPart_; ++part_) {
        const TimelinePart& part = kTimeline[static_cast<size_t>(part_)];
        stage_.BeginSkip(part.endOrder);
        if (part.enter) part.enter(stage_, part);
        LeavePart(part);
    }
    if (firstPart_ > 0) stage_.EndSkip();
    stage_.SetSilent(unseen > 0);
    EnterPart(part_);
    for (int64_t k = 0; k < unseen; ++k) {
        stage_.SetFrameTime(now - static_cast<double>(unseen - k) * step);
        if (const StepResult drawn = NextFrame(); drawn != StepResult::kFrame) {
            stage_.SetSilent(false);
            return drawn;
        }
    }
    stage_.SetFrameTime(now);
    if (unseen > 0) {
        stage_.SetSilent(false);
        // The song goes on from the music time of the first frame shown.
        music_.SeekSeconds(stage_.MusicSeconds());
        if (onPart) onPart(part_);
    }
    return StepResult::kFrame;
}

void Show::LeavePart(const TimelinePart& part) {
    if (part.leave) part.leave(stage_, part);
    ReleasePartObjects(stage_.parts, ReleasedAfter(part));
}

void Show::EnterPart(int index) {
    const TimelinePart& part = kTimeline[static_cast<size_t>(index)];
    stage_.BeginPart(part.log);
    if (part.enter) part.enter(stage_, part);
    if (onPart && !stage_.Silent()) onPart(index);
}

void Show::Finish() {
    if (phase_ == Phase::kDone) return;
    if (phase_ == Phase::kParts) {
        LeavePart(kTimeline[static_cast<size_t>(part_)]);
        EndOfRun();
    } else if (music_.HasSong()) {
        log_.Line("Stopping music");
        music_.StopAllSongs();
        log_.Line("Freeing module");
        music_.FreeSong();
    }
    phase_ = Phase::kDone;
}

void Show::EndOfRun() {
    stage_.EndMusic();
    log_.Line("Stopping music");
    music_.StopAllSongs();
    log_.Line("Freeing module");
    music_.FreeSong();
    ReleasePartObjects(stage_.parts, kUsesEverything);
}
