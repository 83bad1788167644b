#include "app/run.h"

#include <sys/stat.h>
#include <unistd.h>

#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <exception>

#include "app/run_options.h"
#include "archive/archive.h"
#include "archive/file_load.h"
#include "audio/music.h"
#include "audio/sound_choice.h"
#include "platform/audio_device.h"
#include "show/display.h"
#include "show/dynamic_error.h"
#include "show/log.h"
#include "show/show.h"

namespace {

std::string WithSlash(std::string dir) {
    if (dir.empty()) return "./";
    if (dir.back() != '/') dir += '/';
    return dir;
}

}  // namespace

std::string SoundErrorMessage(const SoundChoice& sound, const std::string& reason) {
    const std::string output =
        sound.driver.empty() ? "the default sound output" : AudioDriverDisplayName(sound.driver);
    const std::string device = sound.device.empty() ? "its default device" : sound.device;
    std::string message = "Cannot play sound through " + output + " on " + device;
    if (!reason.empty()) message += " (" + reason + ")";
    return message + ".\nChoose No sound in the Configuration screen or start with --no-sound.";
}

std::string ExecutableDirectory() {
    char path[PATH_MAX];
    const ssize_t n = readlink("/proc/self/exe", path, sizeof path - 1);
    if (n <= 0) return ".";
    path[n] = '\0';
    char* slash = std::strrchr(path, '/');
    if (!slash) return ".";
    *slash = '\0';
    return path[0] ? path : "/";
}

int RunDemo(const DemoSettings& settings, const RunOptions& options, const SoundChoice& sound,
            Console& console, Music& music) {
    LogSetPrintWriter([](const char* line) {
        std::printf("%s\n", line);
        std::fflush(stdout);
    });
    LogInit(settings.debug, options.verbose);
    if (settings.debug) LogSetTerminalMirror(true);
    SetFileLoadReport([](const char* line) { LogLine(line); });

    const std::string dataDir =
        WithSlash(options.dataDir.empty() ? ExecutableDirectory() : options.dataDir);
    const std::string archivePath = dataDir + "Kablotz.ks";
    if (!OpenDataArchive(archivePath, dataDir + "data/")) {
        std::fprintf(stderr, "kablotz: cannot open the archive %s\n", archivePath.c_str());
        ShowErrorBox("Error initializing Kistel file system");
        LogSetTerminalMirror(false);
        return 1;
    }

    const bool offline = !options.capturePath.empty();
    const bool soundUp = offline ? music.InitOffline(settings.mixRate)
                                 : music.Init(settings.mixRate, sound, settings.noSound);
    if (!soundUp) {
        // On stderr and, with a display, in a message box.
        ShowErrorBox(SoundErrorMessage(sound, music.LastError()));
        LogSetTerminalMirror(false);
        return 1;
    }

    int exitCode = 0;
    try {
        Display display(console);
        display.Setup(settings);
        do {
            Show show(settings, display, music);
            show.Run();
        } while (settings.loopDemo);
        console.Close();
    } catch (const std::exception& e) {
        // Every end but the normal one: the quit key, a failure of the show, or of the
        // platform below it (display, memory). The display is closed before it is handled.
        console.Close();
        LogLinef("An exception occured : %s", e.what());
        if (music.HasSong()) {
            LogLine("Stopping music");
            music.StopAllSongs();
            LogLine("Freeing module");
            music.FreeSong();
        }
        if (!dynamic_cast<const QuitRequest*>(&e)) {
            ShowErrorBox(e.what());
            exitCode = 1;
        }
    }
    music.Close();
    LogLine("End of demo, I hope you enjoyed it :)");
    LogSetTerminalMirror(false);
    return exitCode;
}
