/*
 * Works out where screenshots go and saves them there. ScreenshotFolder looks up the pictures
 * folder in order: the XDG_PICTURES_DIR variable, then the user-dirs.dirs file (read by
 * PicturesFromUserDirs), then HOME/Pictures. SaveScreenshot creates that folder, copies the
 * picture into a surface enlarged by the scale, and writes a PNG named by ScreenshotName from the
 * current time. When that name is already taken, it switches to a numbered name. Nothing is kept
 * between calls: each call reads the environment and the clock again.
 */
#include "app/screenshot.h"

#include <algorithm>
#include <array>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <sstream>
#include <system_error>

#include "image/png_writer.h"
#include "platform/files.h"

namespace {

// An unset variable and an empty one both give "", so callers test only one case.
std::string Env(const char* name) {
    const char* value = std::getenv(name);
    return value ? value : "";
}

// The XDG_PICTURES_DIR of a user-dirs.dirs file: XDG_PICTURES_DIR="$HOME/Pictures" or an
// absolute path; empty when the file does not set it (or sets it to the home folder itself,
// which means no such folder).
std::string PicturesFromUserDirs(const std::string& path, const std::string& home) {
    // Reading is capped at 64 KiB. A read failure (the outer result) and a missing file (an empty
    // optional) both mean no folder.
    const auto text = ReadRegularFile(path, 64 * 1024, "a user-dirs.dirs file");
    if (!text || !text->has_value()) return {};
    std::istringstream in(**text);
    std::string line;
    std::string found;
    // Every line is scanned and each valid match overwrites the last, so the last good
    // XDG_PICTURES_DIR line in the file wins.
    while (std::getline(in, line)) {
        const std::string key = "XDG_PICTURES_DIR=\"";
        if (line.rfind(key, 0) != 0) continue;
        const size_t end = line.find('"', key.size());
        if (end == std::string::npos) continue;
        std::string value = line.substr(key.size(), end - key.size());
        // A leading $HOME is replaced by the home folder, so with home "/home/a", "$HOME/Pictures"
        // becomes "/home/a/Pictures". With no home known, the line is skipped.
        if (value.rfind("$HOME", 0) == 0) {
            if (home.empty()) continue;
            value = home + value.substr(5);
        }
        // Only absolute paths count. Trailing slashes are stripped, except a lone "/", so
        // "/home/a/" compares equal to home "/home/a" below and is dropped.
        if (value.empty() || value[0] != '/') continue;
        while (value.size() > 1 && value.back() == '/') value.pop_back();
        if (value == home) continue;
        found = value;
    }
    return found;
}

}  // namespace

std::string ScreenshotFolder() {
    const std::string home = Env("HOME");
    std::string pictures = Env("XDG_PICTURES_DIR");
    // A relative or empty XDG_PICTURES_DIR is treated as unset. A relative XDG_CONFIG_HOME is
    // handled the same way and falls back to HOME/.config.
    if (pictures.empty() || pictures[0] != '/') {
        std::string config = Env("XDG_CONFIG_HOME");
        if (config.empty() || config[0] != '/') config = home.empty() ? "" : home + "/.config";
        pictures = config.empty() ? "" : PicturesFromUserDirs(config + "/user-dirs.dirs", home);
    }
    // The last fallback. With no HOME either, the folder cannot be told and "" goes back to the
    // caller.
    if (pictures.empty()) {
        if (home.empty()) return {};
        pictures = home + "/Pictures";
    }
    return pictures + "/Kablotz";
}

std::string ScreenshotName(long long unixMillis) {
    // Integer division splits the milliseconds: 5123 gives 5 seconds here and 123 for the last
    // field of the name.
    const std::time_t seconds = static_cast<std::time_t>(unixMillis / 1000);
    std::tm local{};
    // localtime_r fills this local tm rather than returning a shared static one.
    localtime_r(&seconds, &local);
    std::array<char, 64> name{};
    // For a four-digit year the name is 31 characters, well inside the 64-byte buffer.
    std::snprintf(name.data(), name.size(), "kablotz-%04d%02d%02d-%02d%02d%02d-%03d.png",
                  local.tm_year + 1900, local.tm_mon + 1, local.tm_mday, local.tm_hour,
                  local.tm_min, local.tm_sec, static_cast<int>(unixMillis % 1000));
    return name.data();
}

Result<std::string> SaveScreenshot(const Surface& picture, int scale) {
    const std::string folder = ScreenshotFolder();
    if (folder.empty())
        return Fail(
            "no pictures folder for screenshots (neither XDG_PICTURES_DIR nor HOME is set)");
    std::error_code code;
    std::filesystem::create_directories(folder, code);
    if (code || !std::filesystem::is_directory(folder))
        return Fail("cannot make the screenshot folder " + folder + ": " +
                    (code ? code.message() : std::string("not a folder")));
    // Out-of-range scales are pulled in, so 0 becomes 1 and 40 becomes 16. At 4, a 320x200 picture
    // gives a 1280x800 surface.
    scale = std::clamp(scale, 1, 16);
    Surface big(picture.Width() * scale, picture.Height() * scale);
    picture.CopyTo(big);
    const long long now = std::chrono::duration_cast<std::chrono::milliseconds>(
                              std::chrono::system_clock::now().time_since_epoch())
                              .count();
    const std::string base = ScreenshotName(now);
    std::string path = folder + "/" + base;
    // Two shots in the same millisecond, or a clock set back: the next free name.
    for (int n = 2; std::filesystem::exists(path, code); ++n) {
        if (n > 1000) return Fail("no free file name for a screenshot in " + folder);
        // Numbered names keep the time stem: "...-123.png" becomes "...-123-2.png", then "-3", and
        // so on; past 1000 the save gives up. An error from exists also ends the loop.
        path = folder + "/" + base.substr(0, base.size() - 4) + "-" + std::to_string(n) + ".png";
    }
    // Packed fast: the show stops for the writing (14 ms at 1280x800, where packing small takes
    // 240 ms, a visible stall, for half the bytes).
    if (const Result<void> written = WritePng(path, big, PngCompression::kFast); !written)
        return written.failure();
    // Returns the path actually written, which may carry a number suffix.
    return path;
}
