// "Soften flashes": the setting through the settings file and the command line, and what the
// show presents with it on.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "app/command_line.h"
#include "app/settings_file.h"
#include "fixtures.h"
#include "headless_show.h"
#include "parse_quietly.h"
#include "show/flashes.h"

TEST(SoftFlashes, TheSettingComesBackFromTheSettingsFile) {
    fixtures::TempDir dir;
    const std::string path = (dir.Path() / "settings.ini").string();
    for (const bool soft : {true, false}) {
        DemoSettings chosen;
        chosen.mixRate = 44100;
        chosen.softFlashes = soft;
        const Result<void> saved = SaveSettingsFile(path, chosen, SoundChoice{});
        ASSERT_TRUE(saved) << saved.error();
        DemoSettings settings;
        settings.softFlashes = !soft;
        SoundChoice sound;
        const Result<bool> loaded = LoadSettingsFile(path, settings, sound);
        ASSERT_TRUE(loaded) << loaded.error();
        EXPECT_EQ(settings.softFlashes, soft);
    }
    // A file written before the setting existed keeps the value given; a bad value spoils it.
    std::ofstream(path) << "[video]\nfullscreen = false\n";
    DemoSettings settings;
    settings.softFlashes = true;
    SoundChoice sound;
    ASSERT_TRUE(LoadSettingsFile(path, settings, sound));
    EXPECT_TRUE(settings.softFlashes);
    std::ofstream(path) << "[video]\nsoft_flashes = yes\n";
    EXPECT_FALSE(LoadSettingsFile(path, settings, sound));
}

TEST(SoftFlashes, CommandLineSetsItAndKeepsARememberedOne) {
    EXPECT_FALSE(ParseQuietly({}).cl.settings.softFlashes);
    EXPECT_TRUE(ParseQuietly({"--soft-flashes"}).cl.settings.softFlashes);
    const ParsedQuietly bench = ParseQuietly({"--bench", "--soft-flashes"});
    EXPECT_EQ(bench.cl.exitCode, -1) << bench.said;
    EXPECT_TRUE(bench.cl.settings.softFlashes);
    EXPECT_NE(ParseQuietly({"--help"}).said.find("--soft-flashes"), std::string::npos);

    CommandLine remembered;
    remembered.settings.softFlashes = true;
    const char* args[] = {"kablotz"};
    EXPECT_TRUE(ParseCommandLine(1, args, &remembered).settings.softFlashes);
}

// The frames reach the console softened: a run on the test data counts flashes in what the
// console presents without the setting and none with it, over the same number of frames.
TEST(SoftFlashes, TheConsolePresentsTheSoftenedFrames) {
    int counted[2] = {0, 0};
    int frames[2] = {0, 0};
    for (const bool soft : {false, true}) {
        fixtures::HeadlessShow show(10);
        show.settings.softFlashes = soft;
        FlashCounter counter;
        show.console.SetPresentObserver([&](const Surface& picture) {
            counter.AddFrame(picture);
            ++frames[soft];
            show.clock.Advance(1.0 / 10);
        });
        ASSERT_EQ(show.Run(), 0);
        counted[soft] = counter.Count();
    }
    EXPECT_GT(counted[0], 0);
    EXPECT_EQ(counted[1], 0);
    EXPECT_EQ(frames[0], frames[1]);
}
