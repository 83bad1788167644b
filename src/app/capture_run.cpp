#include "app/capture_run.h"

#include <algorithm>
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

int RunCapture(const DemoSettings& chosen, const RunOptions& options) {
    // With sound: the module's own position, rendered in lock-step, drives the parts.
    DemoSettings settings = OfflineSettings(chosen, false);
    if (settings.mixRate <= 0) settings.mixRate = 44100;

    const DisplayLayout layout = ChooseDisplayLayout(settings);
    std::string error;
    auto sink =
        CaptureSink::Create(options.capturePath, layout.width * options.scale,
                            layout.height * options.scale, options.fps, settings.mixRate, &error);
    if (!sink) {
        std::fprintf(stderr, "kablotz: cannot capture to %s: %s\n", options.capturePath.c_str(),
                     error.c_str());
        return 1;
    }

    Music music;
    ProgressBar progress;
    const int64_t totalFrames = static_cast<int64_t>(ShowSeconds() * options.fps);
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

    OfflineHooks hooks;
    hooks.onPart = [&](const std::string& name) { part = name; };
    hooks.onFrame = [&](const Surface& picture, HeadlessConsole& console) {
        if (failed) return;
        sampleRemainder += rate;
        const size_t samples = static_cast<size_t>(sampleRemainder / options.fps);
        sampleRemainder %= options.fps;
        music.Render(audio.data(), samples);
        if (!sink->AddFrame(picture, options.scale, audio.data(), samples, &error)) {
            failed = true;
            console.PushKey(Key::Quit());
        } else if (sink->Frames() > frameLimit) {
            error = "the show ran past its length of " + std::to_string(totalFrames) +
                    " frames; stopped after " + std::to_string(sink->Frames());
            failed = true;
            console.PushKey(Key::Quit());
        }
        progress.Update(part, sink->Frames(), std::max<int64_t>(totalFrames, sink->Frames()));
    };
    const int exitCode = RunOffline(settings, options, music, hooks);
    progress.Finish();

    if (failed) {
        std::fprintf(stderr, "kablotz: capture to %s failed: %s\n", options.capturePath.c_str(),
                     error.c_str());
        return 1;
    }
    if (!sink->Finish(&error)) {
        std::fprintf(stderr, "kablotz: capture to %s failed: %s\n", options.capturePath.c_str(),
                     error.c_str());
        return 1;
    }
    if (exitCode == 0) {
        std::fprintf(stderr, "kablotz: wrote %lld frames to %s\n",
                     static_cast<long long>(sink->Frames()), options.capturePath.c_str());
    }
    return exitCode;
}
