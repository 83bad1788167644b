// The show in the browser (the program; src/platform/web/ is its platform port). The page passes
// its address's options as arguments, read by the same command line as the desktop program's; those
// that mean something here:
//   --bench          the whole show on the virtual clock, printing each part's frames/s and the
//   hash
//   --no-sound       the show on its music clock, without Web Audio
//   --debug          any key skips to the next part
//   --loop           the show starts again at its end
//   --part N         start at part N (1-19) or the part of that name
//   --frames N       with --bench: stop after N frames of the parts
//   --snapshot DIR   with --bench: each part's picture half an order into it, handed to the page
// The data (Kablotz.ks, data/) is in the virtual file system's root. The show runs one frame per
// animation frame of the browser; the page learns its end from KablotzEnded.
#include <emscripten.h>

#include <cstdio>
#include <memory>
#include <vector>

#include "app/bench.h"
#include "app/command_line.h"
#include "app/run.h"
#include "archive/data_source.h"
#include "audio/web/web_music.h"
#include "platform/web/web_console.h"
#include "show/display.h"
#include "show/log.h"
#include "show/player.h"

// The page's clock in milliseconds: performance.now(), run ahead by the page while the show
// prepares out of sight before its Play click.
EM_JS(double, KablotzNow, (), { return Module.kablotzNow ? Module.kablotzNow() : performance.now(); });

// Tells the page the show has ended, with its exit code.
EM_JS(void, KablotzEnded, (int code), {
    if (Module.kablotzEnded) Module.kablotzEnded(code);
});

namespace {

// What lives from the first frame to the last.
struct WebShow {
    CommandLine cl;
    WebConsole console;
    WebMusic music;
    Log log;
    DataSource data;  // after the log: its report writes to the log
    std::unique_ptr<Display> display;
    std::unique_ptr<Player> player;
    double lastFrame = -1.0;  // when the show last made a frame (seconds)
    double held = 0.0;        // how long its clock has stood still
};

void Frame(void* arg) {
    WebShow& web = *static_cast<WebShow*>(arg);
    const double now = KablotzNow() / 1000.0;
    // A song is started but not heard yet (the page's player needs a moment, or the page holds
    // the song until its Play click): the show's clock stands still and no frame is made, so the
    // pictures begin with the music.
    if (web.lastFrame >= 0.0 && web.music.WaitingToBeHeard()) {
        web.held += now - web.lastFrame;
        web.lastFrame = now;
        return;
    }
    web.lastFrame = now;
    if (StepDemo(*web.player, web.console, now - web.held)) return;
    emscripten_cancel_main_loop();
    const int code = FinishDemo(*web.player, web.console, web.music, web.log);
    delete &web;
    KablotzEnded(code);
}

}  // namespace

int main(int argc, char** argv) {
    auto web = std::make_unique<WebShow>();
    web->cl = ParseCommandLine(argc, argv);
    CommandLine& cl = web->cl;
    if (cl.exitCode >= 0) {
        KablotzEnded(cl.exitCode);
        return cl.exitCode;
    }
    // The page's canvas is the window; the data is in the root.
    cl.settings.fullscreen = false;
    cl.options.run = true;
    if (cl.options.dataDir.empty()) cl.options.dataDir = "/";
    if (cl.options.bench) {
        const BenchResult result = RunBench(cl.settings, cl.options, web->music, web->log);
        if (result.exitCode == 0) PrintBench(result, cl.options.fps);
        std::fflush(stdout);
        KablotzEnded(result.exitCode);
        return result.exitCode;
    }
    if (const std::optional<int> failed =
            StartDemo(cl.settings, cl.options, cl.sound, web->music, web->log, web->data)) {
        KablotzEnded(*failed);
        return *failed;
    }
    web->display = std::make_unique<Display>(web->console, web->log);
    web->player = std::make_unique<Player>(cl.settings, *web->display, web->music, web->log,
                                           web->data, cl.options.firstPart, cl.options.frameStep);
    // From here the browser calls Frame on each of its animation frames; main returns to it.
    emscripten_set_main_loop_arg(Frame, web.release(), 0, true);
    return 0;
}
