/*
 * Tests the screenshot helpers: ScreenshotFolder's choice among XDG_PICTURES_DIR, the
 * user-dirs.dirs file under XDG_CONFIG_HOME, and HOME; ScreenshotName's time stamp; and
 * SaveScreenshot's enlarged PNG, unique names and error text. Every test changes the environment
 * only through ScopedEnv, which restores it when the scope ends, so HOME, TZ and the XDG variables
 * do not leak into later tests.
 */
#include "app/screenshot.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "fixtures.h"
#include "image/png_reader.h"

namespace {

// Sets environment variables for one test and puts the old values back after it.
class ScopedEnv {
  public:
    // The old value is saved before the change, and an empty optional unsets the variable, so the
    // destructor can put back absence as well as a value.
    void Set(const char* name, const std::optional<std::string>& value) {
        const char* old = std::getenv(name);
        saved_.push_back({name, old ? std::optional<std::string>(old) : std::nullopt});
        if (value)
            setenv(name, value->c_str(), 1);
        else
            unsetenv(name);
    }
    ~ScopedEnv() {
        // Restoring newest first means a name set twice ends with the value it had before the
        // first Set.
        for (auto it = saved_.rbegin(); it != saved_.rend(); ++it) {
            if (it->second)
                setenv(it->first.c_str(), it->second->c_str(), 1);
            else
                unsetenv(it->first.c_str());
        }
    }

  private:
    std::vector<std::pair<std::string, std::optional<std::string>>> saved_;
};

}  // namespace

TEST(Screenshot, FolderFromTheEnvironmentUserDirsOrHome) {
    fixtures::TempDir home;
    const std::string h = home.Str();
    std::filesystem::create_directories(home.Path() / "cfg");
    // A user-dirs file that points the pictures folder at $HOME/Bilder, so a result under Bilder
    // shows the file was read.
    const std::string dirs =
        "# made by xdg-user-dirs-update\n"
        "XDG_DESKTOP_DIR=\"$HOME/Desktop\"\n"
        "XDG_PICTURES_DIR=\"$HOME/Bilder\"\n";
    fixtures::WriteFile(home.Path() / "cfg" / "user-dirs.dirs",
                        std::vector<uint8_t>(dirs.begin(), dirs.end()));
    struct Case {
        std::optional<std::string> pictures, config;
        std::string folder;
    };
    // An absolute XDG_PICTURES_DIR wins; a relative one falls through to user-dirs; a config
    // folder without the file, or none at all, falls back to HOME/Pictures.
    const Case cases[] = {
        {"/srv/pics", std::nullopt, "/srv/pics/Kablotz"},
        {std::nullopt, h + "/cfg", h + "/Bilder/Kablotz"},
        {"relative/is/ignored", h + "/cfg", h + "/Bilder/Kablotz"},
        {std::nullopt, h + "/nothing-there", h + "/Pictures/Kablotz"},
        {std::nullopt, std::nullopt, h + "/Pictures/Kablotz"},
    };
    for (const Case& c : cases) {
        // Made inside the loop so each case starts from the restored environment.
        ScopedEnv env;
        env.Set("HOME", h);
        env.Set("XDG_PICTURES_DIR", c.pictures);
        env.Set("XDG_CONFIG_HOME", c.config);
        EXPECT_EQ(ScreenshotFolder(), c.folder) << c.pictures.value_or("-");
    }
}

TEST(Screenshot, NameOfTheTime) {
    {
        ScopedEnv env;
        env.Set("TZ", "UTC");
        // tzset makes the local time functions see TZ=UTC; the second call after the scope picks
        // up the restored zone.
        tzset();
        EXPECT_EQ(ScreenshotName(1797170645123LL), "kablotz-20261213-140405-123.png");
        // Milliseconds 7 become 007: the last field is always padded to three digits.
        EXPECT_EQ(ScreenshotName(1797170645007LL), "kablotz-20261213-140405-007.png");
    }
    tzset();
}

TEST(Screenshot, WritesTheEnlargedPictureAndNeverOverwrites) {
    fixtures::TempDir home;
    ScopedEnv env;
    env.Set("HOME", home.Str());
    env.Set("XDG_PICTURES_DIR", home.Str() + "/pics");
    Surface picture(320, 200);
    for (int y = 0; y < 200; ++y)
        for (int x = 0; x < 320; ++x) picture.At(x, y) = static_cast<uint32_t>(x * 3 + y * 1000);
    const Result<std::string> first = SaveScreenshot(picture, 3);
    ASSERT_TRUE(first) << first.error();
    EXPECT_EQ(std::filesystem::path(*first).parent_path(), home.Path() / "pics" / "Kablotz");
    const std::string name = std::filesystem::path(*first).filename();
    EXPECT_EQ(name.rfind("kablotz-", 0), 0u);
    EXPECT_EQ(name.size(), std::string("kablotz-YYYYMMDD-HHMMSS-mmm.png").size());
    const std::vector<uint8_t> bytes = fixtures::ReadFile(*first);
    auto decoded = DecodePng(bytes.data(), bytes.size());
    ASSERT_TRUE(decoded) << decoded.error();
    const Surface& shot = **decoded;
    ASSERT_EQ(shot.Width(), 960);
    ASSERT_EQ(shot.Height(), 600);
    // At scale 3 each source pixel fills a 3x3 block; a diagonal of it is sampled, e.g. pixel
    // (100,37) at (300,113), (301,112) and (302,111).
    for (const auto& [x, y] : {std::pair{0, 0}, {319, 199}, {100, 37}})
        for (int k = 0; k < 3; ++k)
            EXPECT_EQ(shot.At(x * 3 + k, y * 3 + 2 - k), picture.At(x, y)) << x << "," << y;
    // Shots in quick succession all stay.
    std::vector<std::string> paths{*first};
    // Saves this quick may fall in the same millisecond; four files in the folder show none
    // replaced another.
    for (int i = 0; i < 3; ++i) {
        const Result<std::string> next = SaveScreenshot(picture, 1);
        ASSERT_TRUE(next) << next.error();
        paths.push_back(*next);
    }
    for (const std::string& path : paths) EXPECT_TRUE(std::filesystem::exists(path)) << path;
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(home.Path() / "pics" / "Kablotz"),
                            std::filesystem::directory_iterator()),
              4);
}

TEST(Screenshot, AFolderThatCannotBeMadeIsNamed) {
    fixtures::TempDir home;
    fixtures::WriteFile(home.Path() / "file", {'x'});
    ScopedEnv env;
    env.Set("HOME", home.Str());
    // A plain file where the folder should be makes creating Kablotz under it fail, and the error
    // must name that path.
    env.Set("XDG_PICTURES_DIR", home.Str() + "/file");
    const Result<std::string> saved = SaveScreenshot(Surface(320, 200), 2);
    ASSERT_FALSE(saved);
    EXPECT_NE(saved.error().find(home.Str() + "/file/Kablotz"), std::string::npos) << saved.error();
    // With neither variable set no folder can be found, and the error names HOME.
    env.Set("HOME", std::nullopt);
    env.Set("XDG_PICTURES_DIR", std::nullopt);
    const Result<std::string> nowhere = SaveScreenshot(Surface(320, 200), 2);
    ASSERT_FALSE(nowhere);
    EXPECT_NE(nowhere.error().find("HOME"), std::string::npos);
}
