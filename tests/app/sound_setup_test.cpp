// Choosing the sound output: the remembered settings, the command line's sound options, and
// what the show says when the output does not open.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "app/command_line.h"
#include "app/demo.h"
#include "app/run.h"
#include "app/settings_file.h"
#include "fixtures.h"
#include "headless_show.h"

namespace {

void Write(const std::filesystem::path& path, const std::string& text) {
    std::ofstream out(path, std::ios::binary);
    out << text;
}

// Runs the program's main with the arguments; returns the exit code and what went to stdout
// and stderr.
struct Outcome {
    int exitCode;
    std::string out, err;
};
Outcome Main(std::vector<const char*> args) {
    testing::internal::CaptureStdout();
    testing::internal::CaptureStderr();
    const int code = DemoMain(static_cast<int>(args.size()), const_cast<char**>(args.data()));
    Outcome outcome{code, testing::internal::GetCapturedStdout(),
                    testing::internal::GetCapturedStderr()};
    return outcome;
}

}  // namespace

TEST(SettingsFile, WhatRunSavesComesBack) {
    fixtures::TempDir dir;
    const std::string path = (dir.Path() / "deep" / "kablotz" / "settings.ini").string();
    struct Case {
        DemoSettings settings;
        SoundChoice sound;
    };
    const Case cases[] = {
        {{false, true, true, true, true, false, 22050, 100}, {"pulseaudio", "Null Output", 4}},
        {{true, false, false, false, false, true, 8000, 0}, {"", "", 0}},
        {{true, false, false, false, false, false, 44100, 70}, {"alsa", "", 8}},
    };
    for (const Case& c : cases) {
        const Result<void> saved = SaveSettingsFile(path, c.settings, c.sound);
        ASSERT_TRUE(saved) << saved.error();
        DemoSettings settings;
        SoundChoice sound{"stale", "stale", 2};
        const Result<bool> loaded = LoadSettingsFile(path, settings, sound);
        ASSERT_TRUE(loaded) << loaded.error();
        EXPECT_TRUE(*loaded);
        EXPECT_EQ(settings.fullscreen, c.settings.fullscreen);
        EXPECT_EQ(settings.doublePixels, c.settings.doublePixels);
        EXPECT_EQ(settings.widescreen, c.settings.widescreen);
        EXPECT_EQ(settings.debug, c.settings.debug);
        EXPECT_EQ(settings.loopDemo, c.settings.loopDemo);
        EXPECT_EQ(settings.noSound, c.settings.noSound);
        EXPECT_EQ(settings.mixRate, c.settings.mixRate);
        EXPECT_EQ(settings.volume, c.settings.volume);
        EXPECT_EQ(sound.driver, c.sound.driver);
        EXPECT_EQ(sound.device, c.sound.device);
        EXPECT_EQ(sound.interpolation, c.sound.interpolation);
    }
}

TEST(SettingsFile, ADamagedFileIsIgnoredWholeWithOneLineSayingWhy) {
    fixtures::TempDir dir;
    const std::string path = (dir.Path() / "settings.ini").string();
    const std::string good = "[video]\nfullscreen = false\n[sound]\noutput = alsa\n";
    const std::string binary(
        "\x7f"
        "ELF\x02\x01\x01\0\0\0\0\0\0\0\0\0\x03\0>\0",
        20);
    const std::string damaged[] = {
        "[video]\nfullscreen = false\n[sound]\nrate = 12345\n",  // out of range
        "[sound]\nvolume = 101\n",                               // above 100 %
        "[sound]\nvolume = -5\n",
        "[video]\nfullscreen = maybe\n",  // not a boolean
        "[video\nfullscreen = false\n",   // broken section
        "[video]\nfullscreen false\n",    // no '='
        binary,                           // not text at all
    };
    for (const std::string& text : damaged) {
        SCOPED_TRACE(text);
        Write(path, text);
        DemoSettings settings;
        SoundChoice sound{"keep", "keep", 1};
        const Result<bool> loaded = LoadSettingsFile(path, settings, sound);
        ASSERT_FALSE(loaded);
        EXPECT_EQ(loaded.error().rfind(path + " line ", 0), 0u) << loaded.error();
        EXPECT_EQ(loaded.error().find('\n'), std::string::npos);
        EXPECT_TRUE(settings.fullscreen);  // nothing of it was taken
        EXPECT_EQ(sound.driver, "keep");
    }
    // Unknown keys and sections are someone else's: skipped.
    Write(path, good + "[later]\nshiny = yes\n[video]\nvsync = on\n");
    DemoSettings settings;
    SoundChoice sound;
    const Result<bool> loaded = LoadSettingsFile(path, settings, sound);
    ASSERT_TRUE(loaded) << loaded.error();
    EXPECT_TRUE(*loaded);
    EXPECT_FALSE(settings.fullscreen);
    EXPECT_EQ(sound.driver, "alsa");
    // No file (or no place for one): nothing to say. A directory in its place: cannot be read.
    for (const std::string& none : {(dir.Path() / "none.ini").string(), std::string()}) {
        const Result<bool> absent = LoadSettingsFile(none, settings, sound);
        ASSERT_TRUE(absent) << absent.error();
        EXPECT_FALSE(*absent);
    }
    std::filesystem::create_directory(dir.Path() / "dir.ini");
    const Result<bool> directory =
        LoadSettingsFile((dir.Path() / "dir.ini").string(), settings, sound);
    ASSERT_FALSE(directory);
    EXPECT_NE(directory.error(), "");
}

// The settings are read like a data file: a FIFO must not hang the start, /dev/zero must not
// be read for ever, a huge file is not a settings file. Each is ignored with a line naming it.
TEST(SettingsFile, OnlyARegularFileOfAFewKilobytesIsRead) {
    fixtures::TempDir dir;
    const std::string path = (dir.Path() / "settings.ini").string();
    const struct {
        const char* what;
        void (*make)(const std::string&);
        const char* says;
    } cases[] = {
        {"fifo", [](const std::string& p) { ASSERT_EQ(::mkfifo(p.c_str(), 0600), 0); },
         " is not a regular file"},
        {"link to /dev/zero",
         [](const std::string& p) { std::filesystem::create_symlink("/dev/zero", p); },
         " is not a regular file"},
        {"directory", [](const std::string& p) { std::filesystem::create_directory(p); },
         " is not a regular file"},
        {"9000 bytes",
         [](const std::string& p) { Write(p, "[video]\n" + std::string(8992, '#') + "\n"); },
         " holds 9001 bytes, more than the 8192 a settings file may"},
    };
    for (const auto& c : cases) {
        std::filesystem::remove_all(path);
        c.make(path);
        DemoSettings settings;
        SoundChoice sound{"keep", "", 0};
        const Result<bool> loaded = LoadSettingsFile(path, settings, sound);
        ASSERT_FALSE(loaded) << c.what;
        EXPECT_EQ(loaded.error(), path + c.says) << c.what;
        EXPECT_EQ(sound.driver, "keep") << c.what;
    }
    // A link to a good file is read through.
    std::filesystem::remove_all(path);
    Write((dir.Path() / "real.ini").string(), "[sound]\noutput = alsa\n");
    std::filesystem::create_symlink("real.ini", path);
    DemoSettings settings;
    SoundChoice sound;
    const Result<bool> loaded = LoadSettingsFile(path, settings, sound);
    ASSERT_TRUE(loaded) << loaded.error();
    EXPECT_TRUE(*loaded);
    EXPECT_EQ(sound.driver, "alsa");
}

// Saving writes a new file made exclusively beside the settings and renames it over them: a
// leftover file or link where an older version put its temporary is never written through. A
// settings.ini that is a link keeps being one: the file it points to gets the settings.
TEST(SettingsFile, SavingNeverWritesThroughALinkItDidNotMean) {
    fixtures::TempDir dir;
    const auto config = dir.Path() / "config";
    const auto elsewhere = dir.Path() / "elsewhere";
    std::filesystem::create_directories(config);
    std::filesystem::create_directories(elsewhere);
    const std::string path = (config / "settings.ini").string();
    const std::string victim = (elsewhere / "victim").string();
    DemoSettings chosen;
    chosen.fullscreen = false;
    chosen.mixRate = 44100;
    SoundChoice sound{"alsa", "", 0};
    auto read = [](const std::string& p) {
        const std::vector<uint8_t> bytes = fixtures::ReadFile(p);
        return std::string(bytes.begin(), bytes.end());
    };
    auto loadedFullscreen = [&](const std::string& p) {
        DemoSettings s;
        SoundChoice c;
        const Result<bool> loaded = LoadSettingsFile(p, s, c);
        EXPECT_TRUE(loaded && *loaded) << (loaded ? "no file" : loaded.error());
        return s.fullscreen;
    };
    auto save = [&] {
        const Result<void> saved = SaveSettingsFile(path, chosen, sound);
        return saved ? testing::AssertionSuccess() : testing::AssertionFailure() << saved.error();
    };

    // Leftover links at the old temporary's name and at the file's own name + ".new-...".
    Write(victim, "precious");
    std::filesystem::create_symlink(victim, path + ".new");
    ASSERT_TRUE(save());
    EXPECT_EQ(read(victim), "precious");
    EXPECT_FALSE(std::filesystem::is_symlink(path));
    EXPECT_FALSE(loadedFullscreen(path));
    std::filesystem::remove(path + ".new");

    // settings.ini a link into a dotfile folder, its mode 0600: the link stays, the file it
    // points to is replaced whole and keeps its mode.
    const std::string kept = (elsewhere / "settings.ini").string();
    std::filesystem::remove(path);
    Write(kept, "[video]\nfullscreen = true\n");
    std::filesystem::permissions(
        kept, std::filesystem::perms::owner_read | std::filesystem::perms::owner_write);
    std::filesystem::create_symlink(kept, path);
    ASSERT_TRUE(save());
    EXPECT_TRUE(std::filesystem::is_symlink(path));
    EXPECT_FALSE(loadedFullscreen(kept));
    EXPECT_EQ(std::filesystem::status(kept).permissions(),
              std::filesystem::perms::owner_read | std::filesystem::perms::owner_write);

    // A link to nothing, or to what is not a regular file: refused with a reason, nothing
    // created.
    const struct {
        const char* what;
        std::string target;
        const char* says;
    } refused[] = {
        {"dangling", (elsewhere / "gone.ini").string(), "it is a link to a missing file"},
        {"device", "/dev/null", "/dev/null is not a regular file"},
    };
    for (const auto& c : refused) {
        std::filesystem::remove(path);
        std::filesystem::create_symlink(c.target, path);
        const Result<void> saved = SaveSettingsFile(path, chosen, sound);
        ASSERT_FALSE(saved) << c.what;
        EXPECT_NE(saved.error().find(c.says), std::string::npos) << c.what << ": " << saved.error();
        EXPECT_TRUE(std::filesystem::is_symlink(path)) << c.what;
    }
    EXPECT_FALSE(std::filesystem::exists(elsewhere / "gone.ini"));
    // No temporaries are left anywhere.
    std::vector<std::string> left;
    for (const auto& d : {config, elsewhere})
        for (const auto& entry : std::filesystem::directory_iterator(d))
            left.push_back(entry.path().filename().string());
    std::sort(left.begin(), left.end());
    EXPECT_EQ(left, (std::vector<std::string>{"settings.ini", "settings.ini", "victim"}));
}

TEST(SettingsFile, LivesUnderTheXdgConfigHome) {
    const char* xdg = std::getenv("XDG_CONFIG_HOME");
    const std::string saved = xdg ? xdg : "";
    setenv("XDG_CONFIG_HOME", "/somewhere/config", 1);
    EXPECT_EQ(SettingsFilePath(), "/somewhere/config/kablotz/settings.ini");
    unsetenv("XDG_CONFIG_HOME");
    setenv("HOME", std::getenv("HOME") ? std::getenv("HOME") : "/home/someone", 1);
    EXPECT_EQ(SettingsFilePath(),
              std::string(std::getenv("HOME")) + "/.config/kablotz/settings.ini");
    if (xdg) setenv("XDG_CONFIG_HOME", saved.c_str(), 1);
}

TEST(CommandLine, OptionsGivenOutdoTheRememberedSettings) {
    CommandLine remembered;
    remembered.settings = {false, true, false, true, false, true, 11025};
    remembered.sound = {"alsa", "hw:1", 4};
    {
        const char* args[] = {"kablotz"};
        const CommandLine cl = ParseCommandLine(1, args, &remembered);
        EXPECT_FALSE(cl.settings.fullscreen);
        EXPECT_TRUE(cl.settings.doublePixels);
        EXPECT_TRUE(cl.settings.noSound);
        EXPECT_EQ(cl.settings.mixRate, 11025);
        EXPECT_EQ(cl.sound.device, "hw:1");
        EXPECT_EQ(cl.sound.interpolation, 4);
    }
    {
        const char* args[] = {"kablotz",        "-f",         "--rate",         "44100",
                              "--audio-driver", "pulseaudio", "--audio-device", "Null Output"};
        const CommandLine cl = ParseCommandLine(8, args, &remembered);
        EXPECT_TRUE(cl.settings.fullscreen);
        EXPECT_EQ(cl.settings.mixRate, 44100);
        EXPECT_FALSE(cl.settings.noSound);  // an output named outdoes a remembered No sound
        EXPECT_EQ(cl.sound.driver, "pulseaudio");
        EXPECT_EQ(cl.sound.device, "Null Output");
    }
    {
        const char* args[] = {"kablotz", "-n", "--audio-driver", "alsa"};
        EXPECT_TRUE(ParseCommandLine(4, args, &remembered).settings.noSound);
    }
}

// ctest pins SDL's audio to its dummy driver: one output with one device.
TEST(CommandLine, SoundOutputsAreListedAndUnknownNamesRefused) {
    const Outcome list = Main({"kablotz", "--list-audio"});
    EXPECT_EQ(list.exitCode, 0);
    EXPECT_NE(list.out.find("dummy *"), std::string::npos) << list.out;
    EXPECT_NE(list.out.find("--no-sound"), std::string::npos) << list.out;

    struct Case {
        std::vector<const char*> args;
        const char* says;
    };
    const Case cases[] = {
        {{"kablotz", "--run", "--audio-driver", "no-such-output"}, "no-such-output"},
        {{"kablotz", "--run", "--audio-device", "nowhere"}, "nowhere"},
    };
    for (const Case& c : cases) {
        const Outcome refused = Main(c.args);
        EXPECT_EQ(refused.exitCode, 2) << c.says;
        EXPECT_NE(refused.err.find(c.says), std::string::npos) << refused.err;
        EXPECT_NE(refused.err.find("dummy"), std::string::npos) << refused.err;  // the list
    }
}

// An output that claims a device but cannot play (sndio without its server) is listed as the
// Configuration screen lists it, "(no device)", with no device marked as its default.
TEST(CommandLine, SoundOutputsAreListedAsTheConfigurationScreenOffersThem) {
    const std::vector<AudioOutput> outputs = {
        {"pulseaudio", {"Speakers", "Headphones"}, "Headphones", true},
        {"alsa", {"hw:0"}, "", true},
        {"sndio", {"default"}, "default", false},
    };
    std::FILE* file = std::tmpfile();
    ASSERT_NE(file, nullptr);
    PrintAudioOutputs(file, outputs);
    std::rewind(file);
    std::string text;
    for (int c = std::fgetc(file); c != EOF; c = std::fgetc(file)) text += static_cast<char>(c);
    std::fclose(file);
    EXPECT_EQ(text,
              "Sound outputs (--audio-driver) and their devices (--audio-device):\n"
              "  pulseaudio *  (PulseAudio)\n"
              "      Speakers\n"
              "      Headphones *\n"
              "  alsa  (ALSA)\n"
              "      hw:0\n"
              "      (default device) *\n"
              "  sndio  (sndio, no device)\n"
              "  --no-sound  (No sound)\n");
}

// The Configuration screen's "Mixing driver" on the command line, by name or by its number in
// the settings file; a remembered choice stays when the option is not given.
TEST(CommandLine, InterpolationByNameOrNumber) {
    struct Case {
        std::vector<const char*> args;
        int exitCode;
        int interpolation;
    };
    const Case cases[] = {
        {{"kablotz", "--interpolation", "cubic"}, -1, 4},
        {{"kablotz", "--interpolation", "none"}, -1, 1},
        {{"kablotz", "--interpolation", "8"}, -1, 8},
        {{"kablotz", "--interpolation", "auto"}, -1, 0},
        {{"kablotz"}, -1, 2},
        {{"kablotz", "--interpolation", "smooth"}, 2, 2},
        {{"kablotz", "--interpolation", "3"}, 2, 2},
    };
    CommandLine remembered;
    remembered.sound.interpolation = 2;
    for (const Case& c : cases) {
        testing::internal::CaptureStderr();
        const CommandLine cl =
            ParseCommandLine(static_cast<int>(c.args.size()), c.args.data(), &remembered);
        testing::internal::GetCapturedStderr();
        EXPECT_EQ(cl.exitCode, c.exitCode) << c.args.back();
        if (c.exitCode < 0) {
            EXPECT_EQ(cl.sound.interpolation, c.interpolation) << c.args.back();
        }
    }
}

// --help gives the defaults of the options that have one, and the keys.
TEST(CommandLine, HelpShowsTheDefaultsAndTheKeys) {
    const Outcome help = Main({"kablotz", "--help"});
    EXPECT_EQ(help.exitCode, 0);
    for (const char* text :
         {"--fps N", "(default 60)", "--scale N", "(default 2)", "(default 18, .webm 31)",
          "(default ultrafast)", "(default sharp)", "(default 44100)", "--interpolation NAME",
          "(default auto)", "Keys:", "Alt+Enter", "Escape", "--snapshot DIR"}) {
        EXPECT_NE(help.out.find(text), std::string::npos) << text << " in\n" << help.out;
    }
    EXPECT_EQ(help.out.find("--help-man"), std::string::npos) << help.out;
    for (const std::string& line : [&] {
             std::vector<std::string> lines;
             size_t start = 0;
             for (size_t end; (end = help.out.find('\n', start)) != std::string::npos;
                  start = end + 1)
                 lines.push_back(help.out.substr(start, end - start));
             return lines;
         }()) {
        EXPECT_LE(line.size(), 80u) << line;
    }
}

TEST(Driver, AnOutputThatDoesNotOpenSaysWhichAndWhatToDo) {
    fixtures::HeadlessShow show;
    show.settings.noSound = false;
    show.sound.driver = "no-such-output";
    show.sound.device = "Front Speakers";
    testing::internal::CaptureStderr();
    EXPECT_EQ(show.Run(), 1);
    const std::string err = testing::internal::GetCapturedStderr();
    for (const char* part :
         {"no-such-output", "Front Speakers",
          "Choose No sound in the Configuration screen or start with --no-sound"}) {
        EXPECT_NE(err.find(part), std::string::npos) << part << " in " << err;
    }
}
