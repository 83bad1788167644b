#include "app/offline_run.h"

#include "app/run.h"
#include "app/run_options.h"
#include "audio/music.h"
#include "audio/sound_choice.h"
#include "platform/error.h"
#include "platform/timer.h"
#include "show/log.h"

DemoSettings OfflineSettings(const DemoSettings& chosen, bool noSound) {
    DemoSettings settings = chosen;
    settings.noSound = noSound;
    settings.fullscreen = false;  // the console is exactly the picture
    settings.debug = false;
    settings.loopDemo = false;
    return settings;
}

int RunOffline(const DemoSettings& settings, const RunOptions& chosen, Music& music,
               const OfflineHooks& hooks) {
    RunOptions options = chosen;
    options.frameStep = 1.0 / options.fps;
    VirtualClock clock;
    SetDefaultClock(&clock);
    Error::SetDesktopReports(false);

    const int observer = AddLogObserver([&](const std::string& line) {
        static const std::string kStarting = "Starting ";
        if (hooks.onPart && line.rfind(kStarting, 0) == 0)
            hooks.onPart(line.substr(kStarting.size()));
    });
    HeadlessConsole console;
    const double step = 1.0 / options.fps;
    console.SetPresentObserver([&](const Surface& picture) {
        if (hooks.onFrame) hooks.onFrame(picture, console);
        clock.Advance(step);
    });

    SoundChoice sound;
    const int exitCode = RunDemo(settings, options, sound, console, music);
    RemoveLogObserver(observer);
    SetDefaultClock(nullptr);
    return exitCode;
}
