/*
 * Runs the process: it picks between video capture, the benchmark and a normal run with the
 * Configuration screen, then RunDemo does the work shared by the normal and capture runs. RunDemo
 * opens the log, the data archive and the sound, then runs the show on a Display, once or in a
 * loop, until it ends or an exception stops it. Both exception paths close the console first, stop
 * and free any song, and leave the exit code at 0 only for the quit request.
 */
#include "driver/demo.h"

#include <sys/stat.h>
#include <unistd.h>

#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <exception>

#include "archive/archive.h"
#include "driver/bench.h"
#include "driver/capture_run.h"
#include "driver/command_line.h"
#include "driver/config_screen.h"
#include "driver/display.h"
#include "driver/dynamic_error.h"
#include "driver/log.h"
#include "driver/music.h"
#include "driver/show.h"
#include "platform/sdl_console.h"

namespace {

bool IsDirectory(const std::string& path) {
    struct stat st {};
    return stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

// An empty directory becomes "./"; "data" becomes "data/", so file names can be appended directly.
std::string WithSlash(std::string dir) {
    if (dir.empty()) return "./";
    if (dir.back() != '/') dir += '/';
    return dir;
}

}  // namespace

std::string ExecutableDirectory() {
    char path[PATH_MAX];
    // readlink does not terminate the string, so one byte is kept free for the terminator.
    const ssize_t n = readlink("/proc/self/exe", path, sizeof path - 1);
    if (n <= 0) return ".";
    path[n] = '\0';
    char* slash = std::strrchr(path, '/');
    if (!slash) return ".";
    *slash = '\0';
    // Cutting at the last slash leaves the directory: "/opt/k/kablotz" gives "/opt/k", and a file
    // in the root leaves an empty string, which becomes "/".
    return path[0] ? path : "/";
}

int RunDemo(const DemoSettings& settings, const RunOptions& options, const SoundChoice& sound,
            Console& console, Music& music) {
    LogInit(settings.debug, options.verbose);
    if (settings.debug) LogSetTerminalMirror(true);

    const std::string dataDir =
        WithSlash(options.dataDir.empty() ? ExecutableDirectory() : options.dataDir);
    const std::string archivePath = dataDir + "Kablotz.ks";
    // Opens the archive beside the data directory's "data/" subdirectory; failure ends the run
    // with exit code 1 before any sound is opened.
    if (!OpenDataArchive(archivePath, dataDir + "data/")) {
        std::fprintf(stderr, "kablotz: cannot open the archive %s\n", archivePath.c_str());
        ShowErrorBox("Error initializing Kistel file system");
        LogSetTerminalMirror(false);
        return 1;
    }

    const bool offline = !options.capturePath.empty();
    // A capture run mixes without a device at the requested rate; otherwise the chosen driver is
    // used, or none with noSound.
    const bool soundUp = offline ? music.InitOffline(settings.mixRate)
                                 : music.Init(settings.mixRate, sound, settings.noSound);
    if (!soundUp) {
        std::fprintf(stderr, "kablotz: no usable audio device (driver \"%s\"); try --no-sound\n",
                     sound.driver.empty() ? "default" : sound.driver.c_str());
        ShowErrorBox("Error initializing sound");
        LogSetTerminalMirror(false);
        return 1;
    }

    int exitCode = 0;
    try {
        Display display(console);
        display.Setup(settings);
        // Nothing here clears loopDemo, so with it set only an exception leaves this loop.
        do {
            Show show(settings, display, music);
            show.Run();
        } while (settings.loopDemo);
        console.Close();
    } catch (const DynamicError& e) {
        console.Close();  // the display is closed before the error is handled
        LogLinef("An exception occured : %s", e.Message().c_str());
        if (music.HasSong()) {
            LogLine("Stopping music");
            music.StopAllSongs();
            LogLine("Freeing module");
            music.FreeSong();
        }
        // The quit request ends the run without a report and with exit code 0.
        if (!e.IsQuit()) {
            e.GetError().Report();
            exitCode = 1;
        }
    } catch (const std::exception& e) {
        // Failures of the platform below the show (display, memory) end it the same way.
        console.Close();
        LogLinef("An exception occured : %s", e.what());
        if (music.HasSong()) {
            LogLine("Stopping music");
            music.StopAllSongs();
            LogLine("Freeing module");
            music.FreeSong();
        }
        ShowErrorBox(e.what());
        exitCode = 1;
    }
    // Reached on every path out of the try, so sound is closed whatever ended the show.
    music.Close();
    LogLine("End of demo, I hope you enjoyed it :)");
    LogSetTerminalMirror(false);
    return exitCode;
}

int DemoMain(int argc, char** argv) {
    CommandLine cl = ParseCommandLine(argc, argv);
    // A non-negative code means the command line already decided the outcome.
    if (cl.exitCode >= 0) return cl.exitCode;

    if (!cl.options.dataDir.empty() && !IsDirectory(cl.options.dataDir)) {
        std::fprintf(stderr, "kablotz: data directory %s does not exist\n",
                     cl.options.dataDir.c_str());
        return 1;
    }

    // Without a display the show renders itself to a video instead.
    const char* x11 = std::getenv("DISPLAY");
    const char* wayland = std::getenv("WAYLAND_DISPLAY");
    // An empty DISPLAY or WAYLAND_DISPLAY counts as unset.
    const bool haveDisplay = (x11 && *x11) || (wayland && *wayland);
    // Falls back to a capture only when neither a benchmark nor a capture was requested; run skips
    // the Configuration screen.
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
        const std::string dataDir =
            cl.options.dataDir.empty() ? ExecutableDirectory() : cl.options.dataDir;
        // Only 0 (Quit) ends here; both Run and a screen that could not be shown go on to the show
        // with the settings as they stand.
        if (RunConfigScreen(cl.settings, cl.sound, dataDir) == 0) return 0;
    }

    SdlConsole console;
    Music music;
    return RunDemo(cl.settings, cl.options, cl.sound, console, music);
}
