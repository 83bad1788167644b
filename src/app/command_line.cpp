#include "app/command_line.h"

#include <CLI/CLI.hpp>
#include <cstdio>

#include "app/run_options.h"
#include "show/timeline.h"

CommandLine ParseCommandLine(int argc, const char* const* argv, const CommandLine* preset) {
    CommandLine cl;
    cl.settings.mixRate = 44100;
    if (preset) {
        cl.settings = preset->settings;
        cl.sound = preset->sound;
    }
    DemoSettings& s = cl.settings;
    RunOptions& o = cl.options;

    CLI::App app{
        "Kablotz - a real-time demo: nineteen software-rendered scenes in sync with "
        "its music.",
        "kablotz"};
    app.set_version_flag("--version", std::string("kablotz ") + KABLOTZ_VERSION);
    bool windowed = false;
    bool fullscreen = false;
    app.add_flag("-w,--windowed", windowed, "Fullscreen off (play in a window)");
    app.add_flag("-f,--fullscreen", fullscreen, "Fullscreen on (default)");
    app.add_flag("-2,--double", s.doublePixels, "Double pixels (640x400 / 640x480 console)");
    app.add_flag("--widescreen", s.widescreen, "Widescreen monitor: full screen without bars");
    app.add_flag("-d,--debug", s.debug,
                 "Debug: log screen on the terminal; any key skips to the next part");
    app.add_flag("-l,--loop", s.loopDemo, "Loop demo");
    app.add_flag("-n,--no-sound", s.noSound, "Output \"No sound\": the music clock is a timer");
    app.add_option("--rate", s.mixRate, "Mixing frequency in Hz")
        ->check(CLI::IsMember({44100, 22050, 11025, 8000}));
    app.add_option("--audio-driver", cl.sound.driver,
                   "Sound output: an SDL audio driver name as --list-audio shows them");
    app.add_option("--audio-device", cl.sound.device,
                   "Playback device of the sound output, as --list-audio shows them");
    app.add_flag("--list-audio", o.listAudio,
                 "Print the sound outputs and their devices (* = default) and exit");
    app.add_flag("-y,--run", o.run, "Skip the Configuration screen and run with these settings");
    app.add_flag("-v,--verbose", o.verbose, "Progress lines on stdout");
    app.add_option("--data-dir", o.dataDir,
                   "Where Kablotz.ks and data/ are (default: $KABLOTZ_DATA_DIR, the executable's "
                   "directory, then ../share/kablotz beside it)");
    app.add_option("--capture", o.capturePath,
                   "Render offline to PATH: a video via ffmpeg (.mp4, .mkv, .webm, .mov, .avi, "
                   ".m4v), or without an extension a directory of PNG frames plus audio.wav "
                   "(implies --run)");
    app.add_option("--fps", o.fps, "Frames per second of --capture and --bench")
        ->check(CLI::Range(1, 1000));
    app.add_option("--scale", o.scale, "Capture picture = console size x N")
        ->check(CLI::Range(1, 8));
    app.add_flag("--bench", o.bench,
                 "Render the show headless as fast as possible and print each part's "
                 "frame rate and a hash of all frames (implies --run)");
    app.add_option("--snapshot", o.snapshotDir,
                   "With --bench: write one PNG per part (half an order into it) into DIR");
    app.add_option("--filter", o.filter,
                   "Scaling to the screen: sharp (whole-pixel enlargement, then a smooth step to "
                   "the final size; the default) or nearest")
        ->check(CLI::IsMember({"sharp", "nearest"}));
    std::string size;
    app.add_option("--size", size,
                   "Capture frame WxH (e.g. 1920x1080): the 4:3 picture at the largest integer "
                   "scale that fits, centred on black (instead of --scale)");
    app.add_option("--crf", o.crf, "Video quality of --capture (x264/VP9 CRF, lower is better)")
        ->check(CLI::Range(0, 63));
    app.add_option("--preset", o.preset,
                   "x264 speed preset of --capture (default ultrafast with CABAC)")
        ->check(CLI::IsMember({"ultrafast", "superfast", "veryfast", "faster", "fast", "medium",
                               "slow", "slower", "veryslow", "placebo"}));
    std::string part;
    app.add_option("--part", part,
                   "Start the show at part N (1-19) or the part of that name, e.g. "
                   "\"greetings\"; the parts before it are set up without being shown");
    app.add_option("--frames", o.frames,
                   "With --bench: stop after N frames of the parts (with --part: of that part)")
        ->check(CLI::PositiveNumber);
    try {
        app.parse(argc, argv);
    } catch (const CLI::ParseError& e) {
        cl.exitCode = app.exit(e);  // 0 for --help/--version, else the usage error
        if (cl.exitCode != 0) cl.exitCode = 2;
        return cl;
    }
    if (windowed && fullscreen) {
        std::fprintf(stderr, "kablotz: --windowed and --fullscreen exclude each other\n");
        cl.exitCode = 2;
        return cl;
    }
    if (!o.capturePath.empty() && o.bench) {
        std::fprintf(stderr, "kablotz: --capture and --bench exclude each other\n");
        cl.exitCode = 2;
        return cl;
    }
    if (!o.snapshotDir.empty() && !o.bench) {
        std::fprintf(stderr, "kablotz: --snapshot needs --bench\n");
        cl.exitCode = 2;
        return cl;
    }
    if (!size.empty()) {
        char x = 0;
        char rest = 0;
        if (std::sscanf(size.c_str(), "%d%c%d%c", &o.captureWidth, &x, &o.captureHeight, &rest) !=
                3 ||
            (x != 'x' && x != 'X') || o.captureWidth < 1 || o.captureHeight < 1 ||
            o.captureWidth > 16384 || o.captureHeight > 16384) {
            std::fprintf(stderr, "kablotz: --size %s: give WIDTHxHEIGHT, e.g. 1920x1080\n",
                         size.c_str());
            cl.exitCode = 2;
            return cl;
        }
    }
    if ((!size.empty() || o.crf >= 0 || !o.preset.empty()) && o.capturePath.empty()) {
        std::fprintf(stderr, "kablotz: --size, --crf and --preset need --capture\n");
        cl.exitCode = 2;
        return cl;
    }
    if (o.frames > 0 && !o.bench) {
        std::fprintf(stderr, "kablotz: --frames needs --bench\n");
        cl.exitCode = 2;
        return cl;
    }
    if (!part.empty()) {
        o.firstPart = FindPart(part);
        if (o.firstPart < 0) {
            std::fprintf(stderr, "kablotz: --part %s: no such part; give 1-%d or a part's name:\n",
                         part.c_str(), static_cast<int>(kTimeline.size()));
            for (size_t k = 0; k < kTimeline.size(); ++k)
                std::fprintf(stderr, "  %2d  %s\n", static_cast<int>(k) + 1,
                             PartDisplayName(kTimeline[k]).c_str());
            cl.exitCode = 2;
            return cl;
        }
    }
    if (windowed) s.fullscreen = false;
    if (fullscreen) s.fullscreen = true;
    // A sound output named on the command line outdoes a remembered "No sound", not --no-sound.
    if (app.count("--audio-driver") > 0 && app.count("--no-sound") == 0) s.noSound = false;
    if (!o.capturePath.empty() || o.bench) o.run = true;
    return cl;
}
