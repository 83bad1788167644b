/*
 * Runs the show offline on a virtual clock that moves one frame step each time the headless
 * console presents a picture, so frames come as fast as they render. The present observer passes
 * each picture to onFrame and stores its answer in a flag that RunDemo's keepGoing reads, ending
 * the run after the frame that said false.
 */
#include "app/offline_run.h"

#include "app/run.h"
#include "app/run_options.h"
#include "audio/music.h"
#include "audio/sound_choice.h"
#include "platform/error.h"
#include "platform/timer.h"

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
    // A positive frame step also keeps RunDemo from creating the viewer's controls, which exist
    // only when frameStep is 0 or less.
    options.frameStep = 1.0 / options.fps;
    VirtualClock clock;
    Error::SetDesktopReports(false);

    HeadlessConsole console;
    const double step = 1.0 / options.fps;
    bool goOn = true;
    console.SetPresentObserver([&](const Surface& picture) {
        // Once onFrame has said false it is not called again, though the clock still advances for
        // any frame presented before the run stops.
        if (hooks.onFrame && goOn) goOn = hooks.onFrame(picture);
        clock.Advance(step);
    });
    RunHooks runHooks;
    runHooks.onPart = hooks.onPart;
    runHooks.keepGoing = [&] { return goOn; };
    SoundChoice sound;
    return RunDemo(settings, options, sound, console, music, clock, runHooks);
}
