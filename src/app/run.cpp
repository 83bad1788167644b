#include "app/run.h"

#include <array>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <optional>
#include <span>

#include "app/player_controls.h"
#include "app/run_options.h"
#include "archive/data_source.h"
#include "audio/music_player.h"
#include "audio/sound_choice.h"
#include "platform/files.h"
#include "platform/platform.h"
#include "platform/timer.h"
#include "show/display.h"
#include "show/log.h"
#include "show/player.h"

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

std::vector<std::string> DataDirCandidates(const std::string& given) {
    if (!given.empty()) return {given};
    std::vector<std::string> dirs;
    const char* env = std::getenv("KABLOTZ_DATA_DIR");
    if (env && *env) dirs.emplace_back(env);
    const std::string exeDir = ExecutableDirectory();
    dirs.push_back(exeDir);
    // The installed layout: PREFIX/bin/kablotz and PREFIX/share/kablotz/.
    const size_t slash = exeDir.find_last_of('/');
    const std::string parent = slash == std::string::npos ? std::string("..")
                               : slash == 0               ? std::string()
                                                          : exeDir.substr(0, slash);
    dirs.push_back(parent + "/share/kablotz");
    return dirs;
}

std::string FindDataDir(const std::string& given, std::vector<std::string>* tried) {
    const std::vector<std::string> dirs = DataDirCandidates(given);
    if (tried) *tried = dirs;
    for (const std::string& dir : dirs) {
        std::error_code code;
        const std::string base = WithSlash(dir);
        if (std::filesystem::is_regular_file(base + "Kablotz.ks", code)) return dir;
        if (std::filesystem::is_directory(base + "data", code)) return dir;
    }
    return {};
}

std::optional<int> StartDemo(const DemoSettings& settings, const RunOptions& options,
                             const SoundChoice& sound, MusicPlayer& music, Log& log,
                             DataSource& data) {
    log.SetPrintWriter([](const char* line) {
        std::printf("%s\n", line);
        std::fflush(stdout);
    });
    log.Init(settings.debug, options.verbose);
    if (settings.debug) log.SetTerminalMirror(true);
    data.SetWarning([](const std::string& line) {
        std::fprintf(stderr, "kablotz: warning: %s\n", line.c_str());
    });

    std::vector<std::string> tried;
    const std::string found = FindDataDir(options.dataDir, &tried);
    if (found.empty()) {
        std::string places;
        for (const std::string& dir : tried) places += (places.empty() ? "" : ", ") + dir;
        std::fprintf(stderr,
                     "kablotz: Kablotz.ks not found in %s (nor a data/ folder); give "
                     "the show's data directory with --data-dir DIR\n",
                     places.c_str());
        ShowErrorBox("Kablotz.ks not found; see --data-dir");
        log.SetTerminalMirror(false);
        return 1;
    }
    const std::string dataDir = WithSlash(found);
    const std::string archivePath = dataDir + "Kablotz.ks";
    if (auto opened = data.Open(archivePath, dataDir + "data/"); !opened) {
        std::fprintf(stderr, "kablotz: cannot open the archive %s\n", opened.error().c_str());
        log.SetTerminalMirror(false);  // before reporting: the alternate screen would hide it
        ShowErrorBox("Error initializing Kistel file system");
        return 1;
    }
    if (data.Archive().Find("loading.tga") < 0) {
        std::error_code code;
        if (!std::filesystem::exists(dataDir + "data/loading.tga", code)) {
            // The show stops at its loading picture; say where it was looked for.
            if (data.Archive().IsOpen())
                std::fprintf(stderr,
                             "kablotz: %s holds no loading.tga, nor is there %sdata/loading.tga; "
                             "give the show's data directory with --data-dir DIR\n",
                             archivePath.c_str(), dataDir.c_str());
            else
                std::fprintf(stderr,
                             "kablotz: Kablotz.ks not found in %s, nor data/loading.tga; give the "
                             "show's data directory with --data-dir DIR\n",
                             found.c_str());
        }
    }

    // A player the caller has started already (capture: rendered offline) stays as it is.
    const Result<void> soundUp =
        music.IsOpen() ? Result<void>() : music.Init(settings.mixRate, sound, settings.noSound);
    if (!soundUp) {
        log.SetTerminalMirror(false);  // before reporting: the alternate screen would hide it
        // On stderr and, with a display, in a message box.
        ShowErrorBox(SoundErrorMessage(sound, soundUp.error()));
        return 1;
    }

    // The data source's report goes to this log from here on; the caller keeps the log alive
    // for as long as it uses the source.
    data.SetReport([&log](const char* line) { log.Line(line); });
    return std::nullopt;
}

bool StepDemo(Player& player, Console& console, double now, PlayerControls* controls) {
    // The keys of one frame, without allocating: more than a frame's worth wait in the
    // console for the next one (the show reads one a frame anyway).
    std::array<Key, 16> keys;
    size_t count = 0;
    while (count < keys.size() && console.KeyPressed()) {
        const Key key = console.ReadKey();
        if (controls && controls->HandleKey(key, now)) continue;
        keys[count++] = key;
    }
    const bool going = player.Step(FrameInput{now, std::span<const Key>(keys.data(), count)});
    if (controls) controls->UpdateOverlay(now);
    return going;
}

int FinishDemo(const Player& player, Console& console, MusicPlayer& music, Log& log) {
    // Every end: the last run's, the quit key, a failure of the show or of the platform below
    // it (display, memory).
    const bool failed = !player.Failure().empty();
    if (failed) log.SetTerminalMirror(false);  // the report must not land on the alternate screen
    // In the show's window while it is still open where the console can; else after closing it.
    const bool reported = failed && console.ShowError(player.Failure());
    console.Close();
    if (failed && !reported) ShowErrorBox(player.Failure());
    const int exitCode = failed ? 1 : 0;
    music.Close();
    log.Line("End of demo, I hope you enjoyed it :)");
    log.SetTerminalMirror(false);
    return exitCode;
}

int RunDemo(const DemoSettings& settings, const RunOptions& options, const SoundChoice& sound,
            Console& console, MusicPlayer& music, const Clock& clock, Log& log,
            const RunHooks& hooks) {
    DataSource data;
    if (const std::optional<int> failed = StartDemo(settings, options, sound, music, log, data))
        return *failed;
    Display display(console, log);
    Player player(settings, display, music, log, data, options.firstPart, options.frameStep,
                  options.startSeconds);
    player.onPart = hooks.onPart;
    // The viewer's controls, on the real-time show only.
    std::optional<PlayerControls> controls;
    if (options.frameStep <= 0.0) {
        player.SetEndSeconds(options.endSeconds);
        controls.emplace(player, console);
        controls->saveScreenshot = hooks.saveScreenshot;
        controls->onVolume = hooks.onVolume;
        controls->drawOverlay = hooks.drawOverlay;
    }
    while (StepDemo(player, console, clock.Now(), controls ? &*controls : nullptr)) {
        if (hooks.keepGoing && !hooks.keepGoing()) player.Quit();
    }
    controls.reset();
    return FinishDemo(player, console, music, log);
}
