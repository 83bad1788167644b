#include "app/capture_run.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/offline_run.h"
#include "app/run_options.h"
#include "audio/music.h"
#include "audio/sound_choice.h"
#include "capture/capture.h"
#include "capture/progress_bar.h"
#include "platform/platform.h"
#include "platform/stop_signals.h"
#include "show/display.h"
#include "show/stage.h"
#include "show/timeline.h"

namespace {

// The frames a capture writes, on the show's frame grid: grid frame j is the one a full
// capture draws at j/fps seconds of music.
struct CaptureRange {
    bool ranged = false;  // only the range's frames: no loading picture, no fade
    int64_t first = 0;    // the grid frame of the first frame written
    int64_t frames = 0;   // how many frames of the parts are wanted; 0: to the show's end
    int64_t total = 0;    // the frames the capture expects to write
};

CaptureRange ChooseRange(const RunOptions& options) {
    CaptureRange range;
    const double step = 1.0 / options.fps;
    const double order = static_cast<double>(ORDER_SECONDS);
    const double start =
        options.startSeconds > 0.0 ? options.startSeconds : FirstOrder(options.firstPart) * order;
    range.ranged = options.range;
    range.first = FrameAtOrAfter(start, step);
    range.frames = options.frames;
    if (options.endSeconds > 0.0) {
        // At least the first frame, when both times fall between the same two frames.
        const int64_t before =
            std::max<int64_t>(FrameAtOrAfter(options.endSeconds, step) - range.first, 1);
        range.frames = range.frames > 0 ? std::min(range.frames, before) : before;
    }
    if (range.ranged) {
        const double end = kTimeline.back().endOrder * order;
        range.total = range.frames > 0 ? range.frames : FrameAtOrAfter(end, step) - range.first;
    } else {
        const double skipped = FirstOrder(options.firstPart) * order;
        range.total = static_cast<int64_t>((ShowSeconds() - skipped) * options.fps);
    }
    return range;
}

// The sound of each frame: rate/fps samples, the fractional remainder carried to the next,
// counted from the first frame the show presents whether the capture keeps it or not, so
// that a frame of a range gets the very samples the full capture gives it.
class FrameSamples {
  public:
    FrameSamples(int64_t rate, int fps) : rate_(rate), fps_(fps) {}
    size_t Next() {
        remainder_ += rate_;
        const auto samples = static_cast<size_t>(remainder_ / fps_);
        remainder_ %= fps_;
        return samples;
    }
    size_t Most() const { return static_cast<size_t>(rate_ / fps_ + 1); }

  private:
    int64_t rate_;
    int64_t fps_;
    int64_t remainder_ = 0;
};

// The module as a capture plays it: from its start on, without a jump. A show started at a
// later part jumps its music to that part's order, as it must in real time; the capture
// renders the song from its start up to the range instead, as the full capture heard it, so
// the range's sound and the positions its parts read are the full capture's to the sample.
class CaptureMusic final : public MusicPlayer {
  public:
    explicit CaptureMusic(Music& music) : music_(music) {}

    Result<void> Init(int mixRate, const SoundChoice& choice, bool noSound) override {
        return music_.Init(mixRate, choice, noSound);
    }
    void Close() override { music_.Close(); }
    bool IsOpen() const override { return music_.IsOpen(); }
    Result<std::vector<std::string>> LoadSong(std::vector<uint8_t> moduleData) override {
        return music_.LoadSong(std::move(moduleData));
    }
    bool HasSong() const override { return music_.HasSong(); }
    int OrderCount() const override { return music_.OrderCount(); }
    double DurationSeconds() const override { return music_.DurationSeconds(); }
    void FreeSong() override { music_.FreeSong(); }
    void SetMasterVolume(int volume) override { music_.SetMasterVolume(volume); }
    void PlaySong() override { music_.PlaySong(); }
    // Not taken: the capture renders the song up to its range itself.
    void SetOrder(int) override {}
    bool SeekSeconds(double) override { return true; }
    void StopSong() override { music_.StopSong(); }
    void SetPaused(bool paused) override { music_.SetPaused(paused); }
    std::optional<Position> GetPosition() const override { return music_.GetPosition(); }

  private:
    Music& music_;
};

// The frames of a capture, one per presented frame of the show: its picture and its sound
// into the sink, or, before a range, its sound rendered and left out; the progress shown.
class Recorder {
  public:
    Recorder(const RunOptions& options, int scale, int mixRate, CaptureSink& sink, Music& music)
        : scale_(scale),
          range_(ChooseRange(options)),
          // A show that runs an order past its length is stuck (a damaged song, a clock that
          // does not move): the capture stops there instead of filling the disk.
          frameLimit_(range_.total +
                      static_cast<int64_t>(static_cast<double>(ORDER_SECONDS) * options.fps)),
          samples_(mixRate, options.fps),
          audio_(samples_.Most() * 2),
          sink_(sink),
          music_(music),
          progress_(options.fps) {}

    bool Ranged() const { return range_.ranged; }
    int64_t FirstFrame() const { return range_.first; }
    // Why the capture failed; empty when it did not.
    const std::string& Error() const { return error_; }
    void Finish() { progress_.Finish(); }

    void OnPart(int index) {
        if (part_ == "loading" && range_.ranged) {
            // The first frame of the range comes next. The frames before it were made unseen,
            // in one go; their sound is rendered now and left out, up to the range's first
            // sample.
            for (int64_t k = 0; k < range_.first; ++k)
                music_.Render(audio_.data(), samples_.Next());
            part_ = kTimeline[static_cast<size_t>(index)].name;
            progress_.Update(part_, 0, range_.total);  // the rate counts from here
        }
        part_ = kTimeline[static_cast<size_t>(index)].name;
    }

    // False ends the show: a failure, or all the frames wanted.
    bool OnFrame(const Surface& picture) {
        if (!error_.empty()) return false;
        if (StopSignals::Caught() != 0) {
            error_ = StopSignals::IsInterrupt(StopSignals::Caught()) ? "interrupted" : "terminated";
            return false;
        }
        const size_t samples = samples_.Next();
        music_.Render(audio_.data(), samples);
        if (range_.ranged && part_ == "loading") {
            // The loading picture and its fade (silent) are not part of a range.
            progress_.Update(part_, 0, range_.total);
            return true;
        }
        bool goOn = true;
        if (Result<void> added = sink_.AddFrame(picture, scale_, audio_.data(), samples); !added) {
            error_ = added.error();
            goOn = false;
        } else if (sink_.Frames() > frameLimit_) {
            error_ = "the show ran past its length of " + std::to_string(range_.total) +
                     " frames; stopped after " + std::to_string(sink_.Frames());
            goOn = false;
        } else if (range_.frames > 0 && part_ != "loading" && ++partFrames_ == range_.frames) {
            goOn = false;  // as many frames as asked for: a complete capture
        }
        progress_.Update(part_, sink_.Frames(), std::max<int64_t>(range_.total, sink_.Frames()));
        return goOn;
    }

  private:
    int scale_;
    CaptureRange range_;
    int64_t frameLimit_;
    FrameSamples samples_;
    std::vector<int16_t> audio_;
    CaptureSink& sink_;
    Music& music_;
    ProgressBar progress_;
    std::string part_ = "loading";
    int64_t partFrames_ = 0;  // frames since the first part started
    std::string error_;
};

// The capture's frame: the picture scaled by --scale, or by the largest whole number that fits
// --size, centred on black. A scale below 1 when the picture does not fit.
struct CaptureFrame {
    int width = 0;
    int height = 0;
    int scale = 0;
    CaptureOptions options;
};

CaptureFrame ChooseFrame(const DemoSettings& settings, const RunOptions& options) {
    const DisplayLayout layout = ChooseDisplayLayout(settings);
    CaptureFrame frame;
    frame.options.crf = options.crf;
    frame.options.preset = options.preset;
    frame.width = layout.width * options.scale;
    frame.height = layout.height * options.scale;
    frame.scale = options.scale;
    if (options.captureWidth > 0) {
        // The picture at the largest integer scale its 4:3 area allows, centred on black.
        frame.width = options.captureWidth;
        frame.height = options.captureHeight;
        frame.scale = LetterboxScale(layout.width, layout.height, frame.width, frame.height);
        frame.options.centre = true;
    }
    return frame;
}

}  // namespace

int RunCapture(const DemoSettings& chosen, const RunOptions& options, Log& log) {
    // With sound: the module's own position, rendered in lock-step, drives the parts.
    DemoSettings settings = OfflineSettings(chosen, false);
    if (settings.mixRate <= 0) settings.mixRate = kDefaultMixRate;

    const CaptureFrame frame = ChooseFrame(settings, options);
    if (frame.scale < 1) {
        const DisplayLayout layout = ChooseDisplayLayout(settings);
        std::fprintf(stderr, "kablotz: --size %dx%d is smaller than the %dx%d picture\n",
                     frame.width, frame.height, layout.width, layout.height);
        return 2;
    }
    // From here on a signal ends the capture through the sink, which leaves the target alone.
    StopSignals stopSignals;
    auto created = CaptureSink::Create(options.capturePath, frame.width, frame.height, options.fps,
                                       settings.mixRate, frame.options);
    if (!created) {
        std::fprintf(stderr, "kablotz: cannot capture to %s: %s\n", options.capturePath.c_str(),
                     created.error().c_str());
        return StopSignals::Caught() != 0 ? 128 + StopSignals::Caught() : 1;
    }
    std::unique_ptr<CaptureSink> sink = std::move(*created);
    sink->SetStopCheck([] { return StopSignals::Caught() != 0; });

    // The music is rendered here, in step with the frames, not played.
    Music music;
    if (const Result<void> offline = music.InitOffline(settings.mixRate); !offline) {
        std::fprintf(stderr, "kablotz: %s\n", offline.error().c_str());
        return 1;
    }
    CaptureMusic captureMusic(music);
    Recorder recorder(options, frame.scale, settings.mixRate, *sink, music);
    OfflineHooks hooks;
    hooks.onPart = [&](int index) { recorder.OnPart(index); };
    hooks.onFrame = [&](const Surface& picture) { return recorder.OnFrame(picture); };
    const int exitCode = RunOffline(settings, options, captureMusic, log, hooks);
    recorder.Finish();

    const bool failed = !recorder.Error().empty();
    if (failed || exitCode != 0) {
        // The sink goes without Finish: its temporaries are removed, the target left alone.
        if (failed) {
            std::fprintf(stderr, "kablotz: capture to %s failed: %s\n", options.capturePath.c_str(),
                         recorder.Error().c_str());
        } else {
            std::fprintf(stderr, "kablotz: the show failed; nothing written to %s\n",
                         options.capturePath.c_str());
        }
        const int signal = StopSignals::Caught();
        if (signal != 0) return 128 + signal;
        return exitCode != 0 ? exitCode : 1;
    }
    if (Result<void> finished = sink->Finish(); !finished) {
        std::fprintf(stderr, "kablotz: capture to %s failed: %s\n", options.capturePath.c_str(),
                     finished.error().c_str());
        return StopSignals::Caught() != 0 ? 128 + StopSignals::Caught() : 1;
    }
    std::fprintf(stderr, "kablotz: wrote %lld frames of %dx%d to %s",
                 static_cast<long long>(sink->Frames()), frame.width, frame.height,
                 options.capturePath.c_str());
    if (recorder.Ranged()) {
        const double step = 1.0 / options.fps;
        std::fprintf(stderr, " (%.2f s to %.2f s of music)",
                     static_cast<double>(recorder.FirstFrame()) * step,
                     static_cast<double>(recorder.FirstFrame() + sink->Frames()) * step);
    }
    std::fputc('\n', stderr);
    return 0;
}
