#include "app/demo.h"

#include <sys/stat.h>

#include <cstdio>
#include <cstdlib>

#include "app/bench.h"
#include "app/capture_run.h"
#include "app/command_line.h"
#include "app/run.h"
#include "audio/music.h"
#include "config_ui/config_screen.h"
#include "platform/sdl_console.h"

int DemoMain(int argc, char** argv) {
    CommandLine cl = ParseCommandLine(argc, argv);
    if (cl.exitCode >= 0) return cl.exitCode;

    if (!cl.options.dataDir.empty()) {
        struct stat st {};
        if (stat(cl.options.dataDir.c_str(), &st) != 0) {
            std::fprintf(stderr, "kablotz: data directory %s does not exist\n",
                         cl.options.dataDir.c_str());
            return 1;
        }
        if (!S_ISDIR(st.st_mode)) {
            std::fprintf(stderr, "kablotz: --data-dir %s is not a directory\n",
                         cl.options.dataDir.c_str());
            return 2;
        }
    }

    // Without a display the show renders itself to a video instead.
    const char* x11 = std::getenv("DISPLAY");
    const char* wayland = std::getenv("WAYLAND_DISPLAY");
    const bool haveDisplay = (x11 && *x11) || (wayland && *wayland);
    if (!haveDisplay && !cl.options.bench && cl.options.capturePath.empty()) {
        std::fprintf(stderr,
                     "kablotz: no display (neither DISPLAY nor WAYLAND_DISPLAY is set); "
                     "rendering the show to kablotz.mp4 instead\n");
        cl.options.capturePath = "kablotz.mp4";
        cl.options.run = true;
    }
    if (!cl.options.capturePath.empty()) return RunCapture(cl.settings, cl.options);

    if (cl.options.bench) {
        const BenchResult result = RunBench(cl.settings, cl.options);
        if (result.exitCode == 0) PrintBench(result, cl.options.fps);
        return result.exitCode;
    }

    // The Configuration screen first; Quit ends the program with nothing logged.
    if (!cl.options.run) {
        std::string dataDir = FindDataDir(cl.options.dataDir);
        if (dataDir.empty()) dataDir = ExecutableDirectory();
        if (RunConfigScreen(cl.settings, cl.sound, dataDir) == 0) return 0;
    }

    SdlConsole console;
    console.Option(cl.options.filter == "nearest" ? "nearest filter" : "sharp filter");
    if (cl.settings.widescreen) console.Option("widescreen");
    Music music;
    return RunDemo(cl.settings, cl.options, cl.sound, console, music);
}
