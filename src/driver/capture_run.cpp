/*
 * Runs the show headless and records it to a video file, frame by frame, instead of in real time.
 * It forces settings fit for capture, opens a CaptureSink sized to the display layout times the
 * scale, and installs a virtual clock as the default. Each picture the console presents triggers
 * one step: the matching slice of audio is rendered from the music, both go to the sink, the clock
 * moves one frame and the progress bar updates. A log observer tracks which part is running for
 * the bar; after RunDemo returns, the sink is finished and any failure is reported.
 */
#include "driver/capture_run.h"

#include <algorithm>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "driver/capture.h"
#include "driver/demo.h"
#include "driver/display.h"
#include "driver/log.h"
#include "driver/music.h"
#include "driver/timeline.h"
#include "platform/console.h"
#include "platform/error.h"
#include "platform/timer.h"

namespace {
// The show's length in order units for the progress bar: 41 orders of parts, the credits'
// two orders and about a third of an order of loading fade.
constexpr double kShowOrders = 43.3;
}  // namespace

int RunCapture(const DemoSettings& base, const RunOptions& options) {
    DemoSettings settings = base;
    settings.noSound = false;     // the module's own position drives the parts
    settings.fullscreen = false;  // the picture without bars: 320x200, or 640x400 doubled
    settings.debug = false;
    settings.loopDemo = false;
    // A non-positive mix rate falls back to 44100.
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

    // Time on the default clock moves only in the present observer, by exactly 1/fps per captured
    // picture, however long encoding takes.
    VirtualClock clock;
    SetDefaultClock(&clock);
    Error::SetDesktopReports(false);

    std::string part = "loading";
    // Lines beginning with the prefix name the part now running: "Starting Tunnel" sets part to
    // "Tunnel". The observer is removed before part goes out of scope.
    const int observer = AddLogObserver([&](const std::string& line) {
        static const std::string kStarting = "Starting ";
        if (line.rfind(kStarting, 0) == 0) part = line.substr(kStarting.size());
    });

    Music music;
    HeadlessConsole console;
    ProgressBar progress;
    const int64_t totalFrames =
        static_cast<int64_t>(kShowOrders * static_cast<double>(ORDER_SECONDS) * options.fps);
    // rate/fps samples a frame, the fractional remainder carried to the next.
    const int64_t rate = settings.mixRate;
    // At 44100 Hz and 24 fps the first frame takes 44100/24 = 1837 samples with 12 left over; the
    // second takes 44112/24 = 1838 with nothing left, so the audio never drifts from the video.
    int64_t sampleRemainder = 0;
    // A frame needs at most rate/fps + 1 stereo samples, so this buffer always holds one.
    std::vector<int16_t> audio(static_cast<size_t>(rate / options.fps + 2) * 2);
    bool failed = false;
    console.SetPresentObserver([&](const Surface& picture) {
        // After a failed frame the rest are ignored while the Quit key winds the show down.
        if (failed) return;
        sampleRemainder += rate;
        const size_t samples = static_cast<size_t>(sampleRemainder / options.fps);
        sampleRemainder %= options.fps;
        music.Render(audio.data(), samples);
        if (!sink->AddFrame(picture, options.scale, audio.data(), samples, &error)) {
            failed = true;
            console.PushKey(Key::Quit());
        }
        clock.Advance(1.0 / options.fps);
        // The total never falls below the frames written, so the bar stays within 100 percent if
        // the show runs longer than estimated.
        progress.Update(part, sink->Frames(), std::max<int64_t>(totalFrames, sink->Frames()));
    });

    SoundChoice sound;
    RunOptions runOptions = options;
    int exitCode = RunDemo(settings, runOptions, sound, console, music);
    progress.Finish();
    RemoveLogObserver(observer);
    SetDefaultClock(nullptr);

    // A failed frame is reported without finishing the sink.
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
