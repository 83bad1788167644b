// The window's place in the settings file.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>

#include "app/settings_file.h"
#include "fixtures.h"

namespace {

void Write(const std::string& path, const std::string& text) {
    std::ofstream(path, std::ios::binary) << text;
}

std::string Read(const std::string& path) {
    std::ostringstream text;
    text << std::ifstream(path, std::ios::binary).rdbuf();
    return text.str();
}

}  // namespace

TEST(SettingsFile, TheWindowPlaceIsKeptBesideTheChoices) {
    fixtures::TempDir dir;
    const std::string path = (dir.Path() / "kablotz" / "settings.ini").string();
    // No file yet: one is made, with the default choices.
    ASSERT_TRUE(SaveWindowPlace(path, WindowPlace{-40, 25, 960, 600}));
    EXPECT_EQ(LoadWindowPlace(path), (WindowPlace{-40, 25, 960, 600}));
    DemoSettings settings;
    SoundChoice sound;
    Result<bool> loaded = LoadSettingsFile(path, settings, sound);
    ASSERT_TRUE(loaded) << loaded.error();
    EXPECT_TRUE(settings.fullscreen);

    // The Configuration screen's choices stay as they were when the place changes, and the place
    // stays when the screen saves its choices.
    DemoSettings chosen;
    chosen.fullscreen = false;
    chosen.debug = true;
    chosen.mixRate = 22050;
    ASSERT_TRUE(SaveSettingsFile(path, chosen, SoundChoice{"alsa", "", 2}));
    EXPECT_EQ(LoadWindowPlace(path), (WindowPlace{-40, 25, 960, 600}));
    ASSERT_TRUE(SaveWindowPlace(path, WindowPlace{100, 200, 1280, 800}));
    DemoSettings after;
    SoundChoice afterSound;
    loaded = LoadSettingsFile(path, after, afterSound);
    ASSERT_TRUE(loaded) << loaded.error();
    EXPECT_EQ(LoadWindowPlace(path), (WindowPlace{100, 200, 1280, 800}));
    EXPECT_FALSE(after.fullscreen);
    EXPECT_TRUE(after.debug);
    EXPECT_EQ(after.mixRate, 22050);
    EXPECT_EQ(afterSound.driver, "alsa");
    EXPECT_EQ(afterSound.interpolation, 2);
}

TEST(SettingsFile, AWindowPlaceIsWholeAndInRangeOrTheFileIsIgnored) {
    fixtures::TempDir dir;
    const std::string path = (dir.Path() / "settings.ini").string();
    const std::string bad[] = {
        "[window]\nx = 10\ny = 10\nwidth = 0\nheight = 400\n",
        "[window]\nx = 99999999\ny = 10\nwidth = 640\nheight = 400\n",
        "[window]\nx = ten\ny = 10\nwidth = 640\nheight = 400\n",
        "[window]\nx = --3\ny = 10\nwidth = 640\nheight = 400\n",
    };
    for (const std::string& text : bad) {
        SCOPED_TRACE(text);
        Write(path, text);
        DemoSettings settings;
        SoundChoice sound;
        EXPECT_FALSE(LoadSettingsFile(path, settings, sound));
        EXPECT_EQ(LoadWindowPlace(path), WindowPlace{});
        // Nor is such a file written over when the place changes.
        EXPECT_FALSE(SaveWindowPlace(path, WindowPlace{1, 2, 3, 4}));
        EXPECT_EQ(Read(path), text);
    }
    // A place without its size is no place.
    Write(path, "[window]\nx = 10\ny = -10\n");
    DemoSettings settings;
    SoundChoice sound;
    ASSERT_TRUE(LoadSettingsFile(path, settings, sound));
    EXPECT_EQ(LoadWindowPlace(path), WindowPlace{});
}
