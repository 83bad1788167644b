/*
 * Turns argv into a CommandLine by binding each CLI11 option straight to a field of the settings,
 * the sound choice or the run options, starting from a preset's settings and sound when one is
 * given. Empty long-option values are caught by a scan of argv before CLI11 parses. After parsing,
 * the combinations of options, the --size form and the --from, --part and --to times are checked
 * by hand. Each failure prints on stderr and returns with exitCode 2, help and version return
 * through CLI11 with 0, and a good command line leaves exitCode at -1. Show times become either a
 * kTimeline part index or seconds of music, and a part's bounds come from its orders times
 * ORDER_SECONDS.
 */
#include "app/command_line.h"

#include <CLI/CLI.hpp>
#include <algorithm>
#include <cctype>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <system_error>

#include "app/run_options.h"
#include "capture/capture.h"
#include "cli/help_format.h"
#include "show/stage.h"
#include "show/timeline.h"

namespace {

// "Mixing driver" by name: the module player's interpolation (filter taps; 0 = its default).
const std::map<std::string, int> kInterpolationNames = {
    {"auto", 0}, {"none", 1}, {"linear", 2}, {"cubic", 4}, {"sinc", 8}};

// The keys of the show and of the Configuration screen, for --help and the man page.
HelpTable ShowKeys() {
    // Both the --help footer and the --help-man output take this table.
    return {"Keys",
            {{"Escape",
              "quits the show; Quit on the Configuration screen, back on the About "
              "screen"},
             {"Alt+Enter", "full screen on or off"},
             {"any other key",
              "ends the show in the credits; with --debug skips to the next "
              "part"},
             {"Tab, arrows",
              "Configuration screen: move between the controls (Shift+Tab: "
              "back)"},
             {"Space",
              "Configuration screen: toggle a check box, step a list to its next "
              "entry, press a button"},
             {"Enter", "Configuration screen: press the focused button, else Run"}}};
}

// A whole number of at least 1 (--frames), said plainly when it is not.
const CLI::Validator kCountOfOneOrMore(
    [](std::string& value) -> std::string {
        // strtoll catches three bad cases here: end == text means no digits, *end != '\0' means
        // trailing text such as "5x", and ERANGE means the value overflows long long. The INT_MAX
        // bound keeps the count within int, and "-3" fails the lower bound.
        const char* text = value.c_str();
        char* end = nullptr;
        errno = 0;
        const long long number = std::strtoll(text, &end, 10);
        if (end == text || *end != '\0' || errno == ERANGE || number < 1 || number > INT_MAX)
            return value + " is not a whole number from 1 to " + std::to_string(INT_MAX);
        return {};
    },
    "N >= 1");

// A directory that exists (--data-dir): a missing path and a plain file are both a bad value.
const CLI::Validator kExistingDirectory(
    [](std::string& value) -> std::string {
        // The error_code overload does not throw. A path whose status cannot be read gets a status
        // that exists() reports false, so it reads as "no such directory".
        std::error_code code;
        const std::filesystem::file_status status = std::filesystem::status(value, code);
        if (!std::filesystem::exists(status)) return value + ": no such directory";
        if (!std::filesystem::is_directory(status)) return value + " is not a directory";
        return {};
    },
    "DIR");

// The name of the first option given an empty value ("--capture ''" or "--size="), or empty.
// An empty value never means the default: it is a slip (an unset shell variable), and taken
// as given it would start a whole capture or a run with no sound rate.
std::string EmptyValue(const CLI::App& app, int argc, const char* const* argv) {
    // Only long options are scanned, in both the "--name=value" and "--name value" forms. Short
    // options and anything after "--" are not checked.
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg == "--") break;
        if (arg.rfind("--", 0) != 0) continue;
        const size_t equals = arg.find('=');
        const std::string name = arg.substr(0, equals);
        const CLI::Option* option = app.get_option_no_throw(name);
        // A minimum of zero expected values marks a flag. Unknown names are left for CLI11 to
        // report during the parse.
        if (!option || option->get_expected_min() == 0) continue;  // a flag, or unknown
        if (equals != std::string::npos) {
            // "--size=" puts the '=' at the last index, so nothing follows it and the option name
            // is returned.
            if (equals + 1 == arg.size()) return name;
        } else if (i + 1 < argc) {
            // The value's argument is skipped by ++i, so a value that starts with "--" is not
            // itself scanned as an option.
            if (argv[++i][0] == '\0') return name;
        }
    }
    return {};
}

// A moment of the show given as --from or --to: a part, or a music time in seconds.
struct ShowTime {
    int part = -1;  // the index in kTimeline; -1: `seconds` is the time
    double seconds = 0.0;
};

// Digits with at most one decimal point and at least one digit ("83", "83.5", ".5").
bool IsDecimal(const std::string& text) {
    // The empty string and a lone "." have no digit and fail. The cap of 12 characters keeps the
    // numbers that strtod gets short.
    int digits = 0;
    int points = 0;
    for (char c : text) {
        if (std::isdigit(static_cast<unsigned char>(c))) {
            ++digits;
        } else if (c == '.') {
            ++points;
        } else {
            return false;
        }
    }
    return digits > 0 && points <= 1 && text.size() <= 12;
}

// A part's number (1-19: also the plain whole numbers that name one) or name; seconds, with or
// without an "s" ("83.5", "83.5s", "10.0" for ten seconds rather than part 10); or minutes and
// seconds ("1:23.5", the seconds below 60).
std::optional<ShowTime> ParseShowTime(const std::string& text) {
    // A string of only digits goes to FindPart first, so "10" is part 10 whenever FindPart takes
    // it.
    const bool whole = !text.empty() && std::all_of(text.begin(), text.end(), [](char c) {
        return std::isdigit(static_cast<unsigned char>(c));
    });
    if (whole && FindPart(text) >= 0) return ShowTime{FindPart(text), 0.0};
    std::string number = text;
    // One trailing 's' is dropped for the plain seconds form only, so "83.5s" becomes 83.5. "10.0"
    // is not all digits and so means ten seconds.
    if (!number.empty() && number.back() == 's') number.pop_back();
    if (IsDecimal(number)) return ShowTime{-1, std::strtod(number.c_str(), nullptr)};
    // Any text with a colon either parses as minutes:seconds or fails, and is never tried as a
    // part name. For example, "1:23.5" gives 60 + 23.5 = 83.5. "1:75", "1:.5", "1.5:20" and
    // "1:23.5s" are all rejected.
    if (const size_t colon = text.find(':'); colon != std::string::npos) {
        const std::string minutes = text.substr(0, colon);
        const std::string seconds = text.substr(colon + 1);
        if (!minutes.empty() && minutes.find('.') == std::string::npos && IsDecimal(minutes) &&
            IsDecimal(seconds) && seconds.find('.') != 0) {
            const double s = std::strtod(seconds.c_str(), nullptr);
            if (s < 60.0) return ShowTime{-1, std::strtod(minutes.c_str(), nullptr) * 60.0 + s};
        }
        return std::nullopt;
    }
    // Only a digit string longer than 12 characters reaches this line, since shorter ones were
    // taken as seconds above.
    if (whole) return std::nullopt;  // a part number out of range
    if (const int part = FindPart(text); part >= 0) return ShowTime{part, 0.0};
    return std::nullopt;
}

// The music time of the end of the show's last part.
double ShowEndSeconds() {
    // Seconds given to --from at or past this value are rejected, and a --to time past it is
    // rejected too.
    return kTimeline.back().endOrder * static_cast<double>(ORDER_SECONDS);
}

// The problem comes first, then every part with its number counted from 1 (index + 1) and its
// name, so the viewer sees each accepted form.
void SayShowTimeForms(const char* option, const std::string& given, const char* problem) {
    std::fprintf(stderr,
                 "kablotz: %s %s: %s; give seconds (83.5 or 83.5s), minutes:seconds (1:23.5), a "
                 "part's number (1-%d) or a part's name:\n",
                 option, given.c_str(), problem, static_cast<int>(kTimeline.size()));
    for (size_t k = 0; k < kTimeline.size(); ++k)
        std::fprintf(stderr, "  %2d  %s\n", static_cast<int>(k) + 1, kTimeline[k].name);
}

}  // namespace

// Given options overwrite the fields they are bound to, and options not given keep whatever the
// fields held before the parse.
CommandLine ParseCommandLine(int argc, const char* const* argv, const CommandLine* preset) {
    CommandLine cl;
    // The default rate is set before the preset, so without a preset the field matches the
    // option's shown default. A preset replaces settings and sound only, and the run options
    // always start fresh.
    cl.settings.mixRate = kDefaultMixRate;
    if (preset) {
        cl.settings = preset->settings;
        cl.sound = preset->sound;
    }
    DemoSettings& s = cl.settings;
    RunOptions& o = cl.options;

    CLI::App app{"Kablotz, a real-time demo: nineteen software-rendered scenes in sync with music",
                 "kablotz"};
    app.formatter(std::make_shared<HelpFormatter>());
    app.footer(FormatHelpTable(ShowKeys()));
    // The man page's option and key sections, written from these definitions by the build.
    app.add_flag_callback("--help-man",
                          [&app] {
                              std::fputs(ManPageSections(app, {ShowKeys()}).c_str(), stdout);
                              throw CLI::Success();
                          })
        ->group("");
    app.set_version_flag("--version", std::string("kablotz ") + KABLOTZ_VERSION);
    // Two separate flags let the conflict check see both. They are applied to s.fullscreen only
    // once every check has passed.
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
    // Only the rates in kMixRates are accepted.
    app.add_option("--rate", s.mixRate, "Frequency: the mixing rate in Hz")
        ->option_text("HZ")
        ->default_str(std::to_string(kDefaultMixRate))
        ->check(CLI::IsMember(kMixRates));
    app.add_option("--audio-driver", cl.sound.driver,
                   "Output driver: an SDL audio driver name as --list-audio shows them")
        ->option_text("NAME");
    app.add_option("--audio-device", cl.sound.device,
                   "Sound device: a playback device of the output, as --list-audio shows "
                   "them (default: the output's default device)")
        ->option_text("NAME");
    // The transformer stores the filter taps mapped from the name, for example "cubic" becomes 4.
    // Unknown names fail the parse.
    app.add_option("--interpolation", cl.sound.interpolation,
                   "Mixing driver: how the module's samples are interpolated: auto (the "
                   "player's default), none, linear, cubic or sinc (windowed sinc, 8 taps)")
        ->option_text("NAME")
        ->default_str("auto")
        ->transform(CLI::CheckedTransformer(kInterpolationNames));
    app.add_flag("--list-audio", o.listAudio,
                 "Print the sound outputs and their devices (* = default) and exit");
    app.add_flag("-y,--run", o.run, "Skip the Configuration screen and run with these settings");
    app.add_flag("-v,--verbose", o.verbose, "Progress lines on stdout");
    app.add_option("--data-dir", o.dataDir,
                   "Where Kablotz.ks and data/ are (default: $KABLOTZ_DATA_DIR, the executable's "
                   "directory, then ../share/kablotz beside it)")
        ->check(kExistingDirectory)
        ->option_text("DIR");
    app.add_option("--capture", o.capturePath,
                   "Render offline to PATH: a video via ffmpeg (.mp4, .mkv, .webm, .mov, .avi, "
                   ".m4v), or without an extension a directory of PNG frames plus audio.wav "
                   "(implies --run)")
        ->option_text("PATH");
    // capture_default_str shows the field's starting value in --help.
    app.add_option("--fps", o.fps, "Frames per second of --capture and --bench")
        ->option_text("N")
        ->capture_default_str()
        ->check(CLI::Range(1, 1000));
    app.add_option("--scale", o.scale, "Capture picture = console size x N")
        ->option_text("N")
        ->capture_default_str()
        ->check(CLI::Range(1, 8));
    app.add_flag("--bench", o.bench,
                 "Render the show headless as fast as possible and print each part's "
                 "frame rate and a hash of all frames (implies --run)");
    app.add_option("--snapshot", o.snapshotDir,
                   "With --bench: write one PNG per part (half an order into it) into DIR")
        ->option_text("DIR");
    app.add_option("--filter", o.filter,
                   "Scaling to the screen: sharp (whole-pixel enlargement, then a smooth step to "
                   "the final size) or nearest")
        ->option_text("NAME")
        ->capture_default_str()
        ->check(CLI::IsMember({"sharp", "nearest"}));
    // --size is kept as text and is parsed into captureWidth and captureHeight after CLI11.
    std::string size;
    app.add_option("--size", size,
                   "Capture frame WxH (e.g. 1920x1080): the 4:3 picture at the largest integer "
                   "scale that fits, centred on black (instead of --scale)")
        ->option_text("WxH");
    // The check after the parse counts --crf as given when o.crf >= 0.
    app.add_option("--crf", o.crf, "Video quality of --capture (x264/VP9 CRF, lower is better)")
        ->option_text("N")
        ->default_str("18, .webm 31")
        ->check(CLI::Range(0, 63));
    app.add_option("--preset", o.preset,
                   "x264 speed preset of --capture, ultrafast to placebo (by default ultrafast "
                   "with CABAC on)")
        ->option_text("NAME")
        ->default_str("ultrafast")
        ->check(CLI::IsMember({"ultrafast", "superfast", "veryfast", "faster", "fast", "medium",
                               "slow", "slower", "veryslow", "placebo"}));
    // These three are kept as text for ParseShowTime once CLI11 has finished.
    std::string from;
    std::string to;
    std::string part;
    app.add_option("--from", from,
                   "Start the show at TIME: seconds of music (83.5, 83.5s), minutes:seconds "
                   "(1:23.5), or a part's number (1-19) or name, e.g. \"greetings\"; the "
                   "parts before are set up without being shown")
        ->option_text("TIME");
    app.add_option("--to", to,
                   "End the show after the last frame before TIME (forms as --from; a part "
                   "means its end)")
        ->option_text("TIME");
    app.add_option("--part", part, "The same as --from N")->option_text("N");
    app.add_option("--frames", o.frames,
                   "With --bench or --capture: stop after N frames of the parts (with --from: "
                   "from there)")
        ->check(kCountOfOneOrMore)
        ->option_text("N");
    // This check runs before the parse because CLI11 would accept the empty string as a value.
    if (const std::string empty = EmptyValue(app, argc, argv); !empty.empty()) {
        std::fprintf(stderr, "kablotz: %s: the value is empty; give one (see --help)\n",
                     empty.c_str());
        cl.exitCode = 2;
        return cl;
    }
    try {
        app.parse(argc, argv);
    } catch (const CLI::ParseError& e) {
        // app.exit prints the help, the version or the error. Any nonzero code it returns is
        // turned into 2, the code for a bad command line.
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
        // Exactly three conversions means nothing follows the height. For example, "1920x1080p"
        // converts four and fails, and "1920*1080" fails on the separator. Each side must be from
        // 1 to 16384.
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
    // These three options only shape a capture, so they are errors without --capture.
    if ((!size.empty() || o.crf >= 0 || !o.preset.empty()) && o.capturePath.empty()) {
        std::fprintf(stderr, "kablotz: --size, --crf and --preset need --capture\n");
        cl.exitCode = 2;
        return cl;
    }
    // The validator makes any given --frames at least 1, so a value above zero means the option
    // was given.
    if (o.frames > 0 && !o.bench && o.capturePath.empty()) {
        std::fprintf(stderr, "kablotz: --frames needs --bench or --capture\n");
        cl.exitCode = 2;
        return cl;
    }
    // A path with no extension means a directory of PNG frames. An extension that
    // FindVideoContainer does not know, such as ".gif", is refused.
    if (!o.capturePath.empty() && !FindVideoContainer(o.capturePath) &&
        !std::filesystem::path(o.capturePath).extension().empty()) {
        std::fprintf(stderr,
                     "kablotz: --capture %s: no video format for the extension %s; give one of "
                     "%s, or a path without an extension for a directory of PNG frames\n",
                     o.capturePath.c_str(),
                     std::filesystem::path(o.capturePath).extension().c_str(),
                     VideoExtensionList().c_str());
        cl.exitCode = 2;
        return cl;
    }
    if (!part.empty() && !from.empty()) {
        std::fprintf(stderr, "kablotz: --part and --from exclude each other\n");
        cl.exitCode = 2;
        return cl;
    }
    // --part is folded into the --from text so both share one parse. The messages name the option
    // the viewer actually typed.
    const char* fromOption = part.empty() ? "--from" : "--part";
    if (!part.empty()) from = part;
    std::optional<ShowTime> start;
    if (!from.empty()) {
        start = ParseShowTime(from);
        if (!start) {
            SayShowTimeForms(fromOption, from, "not a time of the show");
            cl.exitCode = 2;
            return cl;
        }
        // Only seconds are checked against the show's end here; a part index comes from FindPart.
        if (start->part < 0 && start->seconds >= ShowEndSeconds()) {
            SayShowTimeForms(fromOption, from, "past the end of the show");
            cl.exitCode = 2;
            return cl;
        }
        // A capture starts only at a part, though a time of zero seconds passes this check.
        if (start->part < 0 && start->seconds > 0.0 && !o.capturePath.empty()) {
            std::fprintf(stderr,
                         "kablotz: %s %s: --capture takes a part's number or name, not a "
                         "time\n",
                         fromOption, from.c_str());
            cl.exitCode = 2;
            return cl;
        }
        if (start->part >= 0)
            o.firstPart = start->part;
        else
            o.startSeconds = start->seconds;
    }
    if (!to.empty()) {
        const std::optional<ShowTime> end = ParseShowTime(to);
        if (!end) {
            SayShowTimeForms("--to", to, "not a time of the show");
            cl.exitCode = 2;
            return cl;
        }
        // A part given to --to means its end, which is its endOrder times ORDER_SECONDS.
        o.endSeconds = end->part >= 0 ? kTimeline[static_cast<size_t>(end->part)].endOrder *
                                            static_cast<double>(ORDER_SECONDS)
                                      : end->seconds;
        if (o.endSeconds > ShowEndSeconds()) {
            SayShowTimeForms("--to", to, "past the end of the show");
            cl.exitCode = 2;
            return cl;
        }
        // The start compared against --to is a part's first order in seconds, or else the --from
        // seconds stored just above.
        const double startSeconds =
            start && start->part >= 0 ? FirstOrder(start->part) * static_cast<double>(ORDER_SECONDS)
                                      : o.startSeconds;
        // An end equal to the start is refused too, since the run would hold no frame.
        if (o.endSeconds <= startSeconds) {
            std::fprintf(stderr, "kablotz: --to %s: not after the start (%.2f s of music)\n",
                         to.c_str(), startSeconds);
            cl.exitCode = 2;
            return cl;
        }
        if (!o.capturePath.empty()) {
            std::fprintf(stderr, "kablotz: --to does not go with --capture\n");
            cl.exitCode = 2;
            return cl;
        }
    }
    // Only one of the two can be set at this point, because both together were refused above.
    if (windowed) s.fullscreen = false;
    if (fullscreen) s.fullscreen = true;
    // A sound output named on the command line outdoes a remembered "No sound", not --no-sound.
    if (app.count("--audio-driver") > 0 && app.count("--no-sound") == 0) s.noSound = false;
    // A capture or a benchmark never shows the Configuration screen.
    if (!o.capturePath.empty() || o.bench) o.run = true;
    return cl;
}
