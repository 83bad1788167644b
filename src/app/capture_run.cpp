#include "app/capture_run.h"

#include <signal.h>

#include <algorithm>
#include <csignal>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "app/offline_run.h"
#include "app/run_options.h"
#include "audio/music.h"
#include "capture/capture.h"
#include "capture/progress_bar.h"
#include "platform/console.h"
#include "show/display.h"
#include "show/stage.h"
#include "show/timeline.h"

namespace {

volatile std::sig_atomic_t g_stopSignal = 0;

extern "C" void StopCapture(int signal) {
    g_stopSignal = signal;
}

// Ctrl+C and SIGTERM end the capture at the next frame, or while the sink waits for ffmpeg
// to encode or mux, so the sink can remove its staging directory and leave the target as it
// was; the exit status is then 128 + the signal. Installed without SA_RESTART, so a wait in a
// system call returns at once. The previous handlers come back after.
class StopSignals {
  public:
    StopSignals() {
        g_stopSignal = 0;
        struct sigaction action {};
        action.sa_handler = StopCapture;
        sigemptyset(&action.sa_mask);
        sigaction(SIGINT, &action, &oldInt_);
        sigaction(SIGTERM, &action, &oldTerm_);
    }
    ~StopSignals() {
        sigaction(SIGINT, &oldInt_, nullptr);
        sigaction(SIGTERM, &oldTerm_, nullptr);
    }
    StopSignals(const StopSignals&) = delete;
    StopSignals& operator=(const StopSignals&) = delete;

  private:
    struct sigaction oldInt_ {};
    struct sigaction oldTerm_ {};
};

}  // namespace

int RunCapture(const DemoSettings& chosen, const RunOptions& options) {
    // With sound: the module's own position, rendered in lock-step, drives the parts.
    DemoSettings settings = OfflineSettings(chosen, false);
    if (settings.mixRate <= 0) settings.mixRate = 44100;

    const DisplayLayout layout = ChooseDisplayLayout(settings);
    CaptureOptions captureOptions;
    captureOptions.crf = options.crf;
    captureOptions.preset = options.preset;
    int width = layout.width * options.scale;
    int height = layout.height * options.scale;
    int scale = options.scale;
    if (options.captureWidth > 0) {
        // The picture at the largest integer scale its 4:3 area allows, centred on black.
        width = options.captureWidth;
        height = options.captureHeight;
        scale = LetterboxScale(layout.width, layout.height, width, height);
        captureOptions.centre = true;
        if (scale < 1) {
            std::fprintf(stderr, "kablotz: --size %dx%d is smaller than the %dx%d picture\n", width,
                         height, layout.width, layout.height);
            return 2;
        }
    }
    // From here on a signal ends the capture through the sink, which leaves the target alone.
    StopSignals stopSignals;
    std::string error;
    auto sink = CaptureSink::Create(options.capturePath, width, height, options.fps,
                                    settings.mixRate, &error, captureOptions);
    if (!sink) {
        std::fprintf(stderr, "kablotz: cannot capture to %s: %s\n", options.capturePath.c_str(),
                     error.c_str());
        return g_stopSignal != 0 ? 128 + g_stopSignal : 1;
    }
    sink->SetStopCheck([] { return g_stopSignal != 0; });

    Music music;
    ProgressBar progress(options.fps);
    const double skipped = FirstOrder(options.firstPart) * static_cast<double>(ORDER_SECONDS);
    const int64_t totalFrames = static_cast<int64_t>((ShowSeconds() - skipped) * options.fps);
    // A show that runs an order past its length is stuck (a damaged song, a clock that does
    // not move): the capture stops there instead of filling the disk.
    const int64_t frameLimit =
        totalFrames + static_cast<int64_t>(static_cast<double>(ORDER_SECONDS) * options.fps);
    // rate/fps samples a frame, the fractional remainder carried to the next.
    const int64_t rate = settings.mixRate;
    int64_t sampleRemainder = 0;
    std::vector<int16_t> audio(static_cast<size_t>(rate / options.fps + 2) * 2);
    bool failed = false;
    std::string part = "loading";
    int partFrames = 0;  // frames since the first part started, for --frames

    OfflineHooks hooks;
    hooks.onPart = [&](int index) { part = kTimeline[static_cast<size_t>(index)].name; };
    hooks.onFrame = [&](const Surface& picture) {
        if (failed) return false;
        if (g_stopSignal != 0) {
            failed = true;
            error = g_stopSignal == SIGINT ? "interrupted" : "terminated";
            return false;
        }
        sampleRemainder += rate;
        const size_t samples = static_cast<size_t>(sampleRemainder / options.fps);
        sampleRemainder %= options.fps;
        music.Render(audio.data(), samples);
        bool goOn = true;
        if (!sink->AddFrame(picture, scale, audio.data(), samples, &error)) {
            failed = true;
            goOn = false;
        } else if (sink->Frames() > frameLimit) {
            error = "the show ran past its length of " + std::to_string(totalFrames) +
                    " frames; stopped after " + std::to_string(sink->Frames());
            failed = true;
            goOn = false;
        } else if (options.frames > 0 && part != "loading" && ++partFrames == options.frames) {
            goOn = false;  // as many frames as asked for: a complete capture
        }
        progress.Update(part, sink->Frames(), std::max<int64_t>(totalFrames, sink->Frames()));
        return goOn;
    };
    const int exitCode = RunOffline(settings, options, music, hooks);
    progress.Finish();

    if (failed || exitCode != 0) {
        // The sink goes without Finish: its temporaries are removed, the target left alone.
        if (failed) {
            std::fprintf(stderr, "kablotz: capture to %s failed: %s\n", options.capturePath.c_str(),
                         error.c_str());
        } else {
            std::fprintf(stderr, "kablotz: the show failed; nothing written to %s\n",
                         options.capturePath.c_str());
        }
        const int signal = g_stopSignal;
        if (signal != 0) return 128 + signal;
        return exitCode != 0 ? exitCode : 1;
    }
    if (!sink->Finish(&error)) {
        std::fprintf(stderr, "kablotz: capture to %s failed: %s\n", options.capturePath.c_str(),
                     error.c_str());
        return g_stopSignal != 0 ? 128 + g_stopSignal : 1;
    }
    std::fprintf(stderr, "kablotz: wrote %lld frames of %dx%d to %s\n",
                 static_cast<long long>(sink->Frames()), width, height,
                 options.capturePath.c_str());
    return 0;
}
