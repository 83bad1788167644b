// The show in the browser (the program; src/web/ is its platform layer). The page passes its
// address's options as arguments:
//   --bench      the whole show on the virtual clock, printing each part's frames/s and the hash
//   --no-sound   the show on its music clock, without Web Audio
//   --debug      any key skips to the next part
//   --loop       the show starts again at its end
//   --part N     start at part N (1-19) or the part of that name
//   --frames N   with --bench: stop after N frames of the parts
//   --snapshots  with --bench: each part's picture half an order into it, handed to the page
// The data (Kablotz.ks, data/) is in the virtual file system's root.
#include <emscripten.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "app/bench.h"
#include "app/run.h"
#include "app/run_options.h"
#include "audio/music.h"
#include "audio/sound_choice.h"
#include "show/settings.h"
#include "show/timeline.h"
#include "web/web_console.h"

// Tells the page the show has ended, with its exit code.
EM_JS(void, KablotzEnded, (int code), {
    if (Module.kablotzEnded) Module.kablotzEnded(code);
});

namespace {
int Run(int argc, char** argv) {
    DemoSettings settings;
    settings.fullscreen = false;
    settings.mixRate = kDefaultMixRate;
    RunOptions options;
    options.run = true;
    options.dataDir = "/";
    bool bench = false;
    for (int i = 1; i < argc; ++i) {
        const char* a = argv[i];
        if (std::strcmp(a, "--bench") == 0) bench = true;
        if (std::strcmp(a, "--no-sound") == 0) settings.noSound = true;
        if (std::strcmp(a, "--debug") == 0) settings.debug = true;
        if (std::strcmp(a, "--loop") == 0) settings.loopDemo = true;
        if (std::strcmp(a, "--part") == 0 && i + 1 < argc) {
            options.firstPart = FindPart(argv[++i]);
            if (options.firstPart < 0) {
                std::fprintf(stderr, "kablotz: no part %s\n", argv[i]);
                return 1;
            }
        }
        if (std::strcmp(a, "--snapshots") == 0) options.snapshotDir = "/snapshots";
        if (std::strcmp(a, "--frames") == 0 && i + 1 < argc) options.frames = std::atoi(argv[++i]);
    }
    if (bench) {
        options.bench = true;
        const BenchResult result = RunBench(settings, options);
        if (result.exitCode == 0) PrintBench(result, options.fps);
        std::fflush(stdout);
        return result.exitCode;
    }
    WebConsole console;
    Music music;
    SoundChoice sound;
    return RunDemo(settings, options, sound, console, music);
}
}  // namespace

int main(int argc, char** argv) {
    const int code = Run(argc, argv);
    KablotzEnded(code);
    return code;
}
