#include "app/demo.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <optional>
#include <string>
#include <vector>

#include "app/bench.h"
#include "app/capture_run.h"
#include "app/command_line.h"
#include "app/overlay.h"
#include "app/run.h"
#include "app/screenshot.h"
#include "app/settings_file.h"
#include "app/show_icon.h"
#include "archive/data_source.h"
#include "audio/music.h"
#include "config_ui/config_screen.h"
#include "platform/sdl/audio_device.h"
#include "platform/sdl/sdl_console.h"
#include "platform/timer.h"
#include "show/log.h"

namespace {

// The intervals between presented frames (median and the 5th to 95th percentile) and the
// process's CPU time per second of presenting.
void PrintFramePacing(const std::vector<double>& presents) {
    if (presents.size() < 3) return;
    std::vector<double> intervals;
    for (size_t i = 1; i < presents.size(); ++i) {
        intervals.push_back((presents[i] - presents[i - 1]) * 1000.0);
    }
    std::sort(intervals.begin(), intervals.end());
    auto at = [&](double q) { return intervals[static_cast<size_t>(q * (intervals.size() - 1))]; };
    // The processor time of every thread of the process (the sound's mixing thread too).
    const double cpu = static_cast<double>(std::clock()) / CLOCKS_PER_SEC;
    const double seconds = presents.back() - presents.front();
    std::printf(
        "Frame pacing: %zu frames in %.1f s (%.1f fps), interval median %.2f ms, "
        "p5 %.2f ms, p95 %.2f ms; CPU %.2f s of a core per second (whole run)\n",
        presents.size(), seconds, (presents.size() - 1) / seconds, at(0.5), at(0.05), at(0.95),
        cpu / seconds);
}

}  // namespace

ConfigPictures ReadConfigPictures(const std::string& dataDir) {
    ConfigPictures pictures;
    if (dataDir.empty()) return pictures;
    const std::string base = dataDir.back() == '/' ? dataDir : dataDir + "/";
    DataSource data;
    if (data.Open(base + "Kablotz.ks", base + "data/")) {
        if (auto logo = LoadTarga(data, "config-logo.tga")) pictures.logo = std::move(*logo);
        if (auto about = LoadTarga(data, "config-about.tga")) pictures.about = std::move(*about);
    }
    return pictures;
}

// Lists the sound outputs as the Configuration screen offers them: the outputs that can play
// with their devices, the output the screen starts on and each one's default device marked
// with *; outputs without a playback device marked "(no device)" like the screen's list, their
// claimed devices not shown (their default does not open); then No sound.
void PrintAudioOutputs(std::FILE* out, const std::vector<AudioOutput>& outputs) {
    std::fprintf(out, "Sound outputs (--audio-driver) and their devices (--audio-device):\n");
    bool first = true;
    for (const AudioOutput& output : outputs) {
        const bool isDefault = first && output.hasDevice;
        first = false;
        std::fprintf(out, "  %s%s  (%s%s)\n", output.driver.c_str(), isDefault ? " *" : "",
                     AudioDriverDisplayName(output.driver).c_str(),
                     output.hasDevice ? "" : ", no device");
        if (!output.hasDevice) continue;
        bool marked = false;
        for (const std::string& device : output.devices) {
            const bool isDefaultDevice = !marked && device == output.defaultDevice;
            marked = marked || isDefaultDevice;
            std::fprintf(out, "      %s%s\n", device.c_str(), isDefaultDevice ? " *" : "");
        }
        if (!marked) std::fprintf(out, "      (default device) *\n");
    }
    const bool silent = outputs.empty() || !outputs.front().hasDevice;
    std::fprintf(out, "  --no-sound%s  (No sound)\n", silent ? " *" : "");
}

namespace {

// The output and device named on the command line must exist; the stand-ins "dummy" and
// "disk" are accepted by name, with any device when they are not listed. Prints the list and
// returns false otherwise.
bool CheckSoundChoice(const SoundChoice& sound) {
    if (sound.driver.empty() && sound.device.empty()) return true;
    const std::vector<AudioOutput> outputs = AudioOutputs();
    std::string driver = sound.driver;
    if (driver.empty() && !outputs.empty()) driver = outputs.front().driver;
    const auto output = std::find_if(outputs.begin(), outputs.end(),
                                     [&](const AudioOutput& o) { return o.driver == driver; });
    const bool standIn = IsStandInAudioDriver(driver);
    if (output == outputs.end() && !standIn) {
        std::fprintf(stderr, "kablotz: unknown sound output \"%s\"\n", driver.c_str());
        PrintAudioOutputs(stderr, outputs);
        return false;
    }
    if (!sound.device.empty() && output != outputs.end() &&
        std::find(output->devices.begin(), output->devices.end(), sound.device) ==
            output->devices.end()) {
        std::fprintf(stderr, "kablotz: unknown device \"%s\" of the sound output %s\n",
                     sound.device.c_str(), driver.c_str());
        PrintAudioOutputs(stderr, outputs);
        return false;
    }
    return true;
}

// The volume the viewer chose goes into the settings file beside the choices kept there (not
// those of this command line); the other settings stay as the file has them.
void RememberVolume(const std::string& path, int volume) {
    DemoSettings settings;
    settings.mixRate = kDefaultMixRate;
    SoundChoice sound;
    if (!LoadSettingsFile(path, settings, sound)) return;  // a damaged file stays as it is
    settings.volume = volume;
    if (const Result<void> kept = SaveSettingsFile(path, settings, sound); !kept)
        std::fprintf(stderr, "kablotz: the volume is not saved: %s\n", kept.error().c_str());
}

}  // namespace

int DemoMain(int argc, char** argv) {
    CommandLine cl = ParseCommandLine(argc, argv);
    if (cl.exitCode >= 0) return cl.exitCode;
    if (cl.options.listAudio) {
        PrintAudioOutputs(stdout, AudioOutputs());
        return 0;
    }
    if (!CheckSoundChoice(cl.sound)) return 2;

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
    Log log;  // the run's log, whichever run follows
    if (!cl.options.capturePath.empty()) return RunCapture(cl.settings, cl.options, log);

    if (cl.options.bench) {
        Music music;
        const BenchResult result = RunBench(cl.settings, cl.options, music, log);
        if (result.exitCode == 0) PrintBench(result, cl.options.fps);
        return result.exitCode;
    }

    // The choices made on the Configuration screen last time, under those of the command line.
    const std::string settingsPath = SettingsFilePath();
    CommandLine remembered;
    remembered.settings = cl.settings;
    remembered.settings.mixRate = kDefaultMixRate;
    const Result<bool> saved =
        LoadSettingsFile(settingsPath, remembered.settings, remembered.sound);
    if (!saved) {
        std::fprintf(stderr, "kablotz: ignoring the saved settings: %s\n", saved.error().c_str());
    } else if (*saved) {
        cl = ParseCommandLine(argc, argv, &remembered);
    }

    // The Configuration screen first; Quit ends the program with nothing logged.
    if (!cl.options.run) {
        const ConfigPictures pictures = ReadConfigPictures(FindDataDir(cl.options.dataDir));
        const Result<ConfigAnswer> chosen = RunConfigScreen(cl.settings, cl.sound, pictures);
        if (!chosen) {
            // The show can still run where the screen cannot (no OpenGL): with the settings given.
            std::fprintf(stderr, "kablotz: cannot open the Configuration screen: %s\n",
                         chosen.error().c_str());
        } else if (*chosen == ConfigAnswer::Quit) {
            return 0;
        } else {
            if (const Result<void> kept = SaveSettingsFile(settingsPath, cl.settings, cl.sound);
                !kept)
                std::fprintf(stderr, "kablotz: the settings are not saved: %s\n",
                             kept.error().c_str());
        }
    }

    SdlConsole console;
    console.Option(cl.options.filter == "nearest" ? "nearest filter" : "sharp filter");
    if (cl.settings.widescreen) console.Option("widescreen");
    Music music;
    // With --verbose: how evenly the frames came and what they cost.
    std::vector<double> presents;
    if (cl.options.verbose) {
        presents.reserve(1 << 16);
        console.SetPresentObserver([&](const Surface&) {
            presents.push_back(
                std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch())
                    .count());
        });
    }
    // The window where it was last time, with the show's icon.
    const WindowPlace place = LoadWindowPlace(settingsPath);
    console.PlaceWindow(WindowRect{place.x, place.y, place.width, place.height});
    if (const std::optional<Surface> icon = LoadShowIcon(FindDataDir(cl.options.dataDir)))
        console.SetIcon(*icon);
    SteadyClock clock;
    RunHooks hooks;
    int volume = cl.settings.volume;
    hooks.onVolume = [&](int percent, bool) { volume = percent; };
    // The controls' overlay, its text set with FreeType.
    Overlay overlay;
    hooks.drawOverlay = [&](const OverlayState& state) { return &overlay.Draw(state); };
    // F12: the picture on screen at the window's scale; a line says where it went.
    hooks.saveScreenshot = [&] {
        const Result<std::string> saved = SaveScreenshot(console.Picture(), console.WindowScale());
        if (saved)
            std::printf("kablotz: screenshot saved to %s\n", saved->c_str());
        else
            std::fprintf(stderr, "kablotz: the screenshot is not saved: %s\n",
                         saved.error().c_str());
        std::fflush(stdout);
    };
    const int exitCode =
        RunDemo(cl.settings, cl.options, cl.sound, console, music, clock, log, hooks);
    const WindowRect now = console.WindowPlace();
    if (now.width > 0 && !settingsPath.empty()) {
        if (const Result<void> kept =
                SaveWindowPlace(settingsPath, WindowPlace{now.x, now.y, now.width, now.height});
            !kept)
            std::fprintf(stderr, "kablotz: the window's place is not saved: %s\n",
                         kept.error().c_str());
    }
    if (cl.options.verbose) PrintFramePacing(presents);
    if (volume != cl.settings.volume) RememberVolume(settingsPath, volume);
    return exitCode;
}
