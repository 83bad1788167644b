/*
 * Reads and writes the INI-style settings file. LoadSettingsFile parses line by line into copies
 * of the caller's DemoSettings and SoundChoice. It copies them back only after the whole file has
 * parsed, so a bad file leaves the caller's values untouched. SaveSettingsFile writes every key
 * from the current values and hands the text to ReplaceFile. SettingsFilePath chooses the location
 * from XDG_CONFIG_HOME or HOME; the small parsers accept only exact spellings.
 */
#include "app/settings_file.h"

#include <array>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <optional>
#include <span>
#include <sstream>

#include "platform/files.h"

namespace {

// A settings file is a dozen short lines; anything much larger is not one.
constexpr size_t kMaxSettingsBytes = 8192;

// Strips spaces, tabs and carriage returns at both ends, so files with CRLF line endings parse
// too. An all-blank line becomes "".
std::string Trim(const std::string& text) {
    const size_t begin = text.find_first_not_of(" \t\r");
    if (begin == std::string::npos) return {};
    const size_t end = text.find_last_not_of(" \t\r");
    return text.substr(begin, end - begin + 1);
}

// Only the exact lowercase words are taken; "True" or "1" fail and leave out unchanged.
bool ParseBool(const std::string& value, bool& out) {
    if (value == "true") {
        out = true;
    } else if (value == "false") {
        out = false;
    } else {
        return false;
    }
    return true;
}

// Only the plain decimal spelling of an allowed value matches: with {0, 1, 2, 4, 8}, "4" passes,
// while "04" and "3" fail.
bool ParseInt(const std::string& value, std::span<const int> allowed, int& out) {
    for (const int candidate : allowed) {
        if (value == std::to_string(candidate)) {
            out = candidate;
            return true;
        }
    }
    return false;
}

// A whole number from 0 to 100.
bool ParsePercent(const std::string& value, int& out) {
    // At most three digits keeps stoi within range. "100" passes; "101" fails the range check,
    // "0100" the length check and "-5" the digit check.
    if (value.empty() || value.size() > 3) return false;
    for (const char c : value) {
        if (c < '0' || c > '9') return false;
    }
    const int number = std::stoi(value);
    if (number > 100) return false;
    out = number;
    return true;
}

// A name that fits on one line of the file.
bool PlainName(const std::string& value) {
    for (const char c : value) {
        // Any byte below 0x20, including tab and newline, would break the one-line format. Bytes
        // from 0x80 up, as in UTF-8 names, pass.
        if (static_cast<unsigned char>(c) < 0x20) return false;
    }
    return true;
}

const char* Bool(bool value) {
    return value ? "true" : "false";
}

// The whole settings file, read like a data file (see ReadRegularFile): nothing when there is
// no file.
Result<std::optional<std::string>> ReadSettingsText(const std::string& path) {
    return ReadRegularFile(path, kMaxSettingsBytes, "a settings file");
}

}  // namespace

std::string SettingsFilePath() {
    const char* xdg = std::getenv("XDG_CONFIG_HOME");
    // Only an absolute XDG_CONFIG_HOME is used, otherwise a non-empty HOME. With neither, the
    // result is "", which LoadSettingsFile treats as no file.
    if (xdg != nullptr && xdg[0] == '/') return std::string(xdg) + "/kablotz/settings.ini";
    const char* home = std::getenv("HOME");
    if (home != nullptr && home[0] != '\0') {
        return std::string(home) + "/.config/kablotz/settings.ini";
    }
    return {};
}

Result<bool> LoadSettingsFile(const std::string& path, DemoSettings& settings, SoundChoice& sound) {
    // No path and no file both give false, not a failure, so a first start is not an error.
    if (path.empty()) return false;
    auto text = ReadSettingsText(path);
    if (!text) return text.failure();
    if (!text->has_value()) return false;
    std::istringstream in(**text);
    DemoSettings s = settings;
    SoundChoice c = sound;
    std::string section, line;
    int number = 0;
    auto bad = [&](const std::string& why) {
        return Fail(path + " line " + std::to_string(number) + ": " + why);
    };
    while (std::getline(in, line)) {
        ++number;
        // Limits on line count and line length reject a file that is not a settings file even when
        // it is under the byte cap.
        if (number > 1000 || line.size() > 1000) return bad("not a settings file");
        line = Trim(line);
        if (line.empty() || line[0] == '#' || line[0] == ';') continue;
        // A section header replaces the current section. Keys before any header fall in section ""
        // and are skipped.
        if (line.front() == '[') {
            if (line.back() != ']') return bad("unclosed section");
            section = Trim(line.substr(1, line.size() - 2));
            continue;
        }
        const size_t equals = line.find('=');
        if (equals == std::string::npos) return bad("expected key = value");
        const std::string key = Trim(line.substr(0, equals));
        const std::string value = Trim(line.substr(equals + 1));
        if (!PlainName(value)) return bad("control characters in " + key);
        // Unknown keys leave ok true and are passed over. A known key with a bad value fails the
        // whole file.
        bool ok = true;
        if (section == "video") {
            if (key == "fullscreen") ok = ParseBool(value, s.fullscreen);
            if (key == "double_pixels") ok = ParseBool(value, s.doublePixels);
            if (key == "widescreen") ok = ParseBool(value, s.widescreen);
        } else if (section == "show") {
            if (key == "debug") ok = ParseBool(value, s.debug);
            if (key == "loop") ok = ParseBool(value, s.loopDemo);
        } else if (section == "sound") {
            if (key == "output") {
                // "output = none" turns sound off and clears the driver; any other name sets the
                // driver and turns sound on.
                s.noSound = value == "none";
                c.driver = s.noSound ? "" : value;
            }
            if (key == "device") c.device = value;
            if (key == "interpolation")
                ok = ParseInt(value, std::array{0, 1, 2, 4, 8}, c.interpolation);
            if (key == "rate") ok = ParseInt(value, kMixRates, s.mixRate);
            if (key == "volume") ok = ParsePercent(value, s.volume);
        }
        if (!ok) return bad("bad value for " + key + ": " + value);
    }
    // Reached only when every line parsed, so the caller's values change all together or not at
    // all.
    settings = s;
    sound = c;
    return true;
}

Result<void> SaveSettingsFile(const std::string& path, const DemoSettings& settings,
                              const SoundChoice& sound) {
    if (path.empty())
        return Fail("no place for the settings (neither XDG_CONFIG_HOME nor HOME is set)");
    std::error_code code;
    const std::filesystem::path file(path);
    // The error code from creating the folder is not looked at; the result returned is that of
    // ReplaceFile.
    if (file.has_parent_path()) std::filesystem::create_directories(file.parent_path(), code);
    std::ostringstream text;
    text << "# Kablotz: the Configuration screen's choices, written when Run is pressed.\n"
         << "[video]\n"
         << "fullscreen = " << Bool(settings.fullscreen) << "\n"
         << "double_pixels = " << Bool(settings.doublePixels) << "\n"
         << "widescreen = " << Bool(settings.widescreen) << "\n"
         << "[show]\n"
         << "debug = " << Bool(settings.debug) << "\n"
         << "loop = " << Bool(settings.loopDemo) << "\n"
         << "[sound]\n"
         << "output = " << (settings.noSound ? std::string("none") : sound.driver) << "\n";
    // A device name containing control characters is written as an empty value, keeping the file
    // one key per line; it then reads back as an empty device.
    text << "device = " << (PlainName(sound.device) ? sound.device : std::string()) << "\n";
    text << "interpolation = " << sound.interpolation << "\n"
         << "rate = " << settings.mixRate << "\n"
         << "volume = " << settings.volume << "\n";
    return ReplaceFile(path, text.str());
}
