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

std::string Trim(const std::string& text) {
    const size_t begin = text.find_first_not_of(" \t\r");
    if (begin == std::string::npos) return {};
    const size_t end = text.find_last_not_of(" \t\r");
    return text.substr(begin, end - begin + 1);
}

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

bool ParseInt(const std::string& value, std::span<const int> allowed, int& out) {
    for (const int candidate : allowed) {
        if (value == std::to_string(candidate)) {
            out = candidate;
            return true;
        }
    }
    return false;
}

// A whole number from `least` to `most`, in decimal digits with an optional minus sign.
bool ParseRange(const std::string& value, int least, int most, int& out) {
    const size_t digits = value.find_first_not_of('-') == 1 ? 1 : 0;
    if (value.size() <= digits || value.size() > digits + 6 ||
        value.find_first_not_of("0123456789", digits) != std::string::npos)
        return false;
    const int number = std::stoi(value);
    if (number < least || number > most) return false;
    out = number;
    return true;
}

// A name that fits on one line of the file.
bool PlainName(const std::string& value) {
    for (const char c : value) {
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
    if (xdg != nullptr && xdg[0] == '/') return std::string(xdg) + "/kablotz/settings.ini";
    const char* home = std::getenv("HOME");
    if (home != nullptr && home[0] != '\0') {
        return std::string(home) + "/.config/kablotz/settings.ini";
    }
    return {};
}

namespace {

// The file's choices into settings and sound, its window place into `window`, all or nothing.
Result<bool> ReadSettings(const std::string& path, DemoSettings& settings, SoundChoice& sound,
                          WindowPlace& window) {
    if (path.empty()) return false;
    auto text = ReadSettingsText(path);
    if (!text) return text.failure();
    if (!text->has_value()) return false;
    std::istringstream in(**text);
    DemoSettings s = settings;
    SoundChoice c = sound;
    WindowPlace place;
    std::string section, line;
    int number = 0;
    auto bad = [&](const std::string& why) {
        return Fail(path + " line " + std::to_string(number) + ": " + why);
    };
    while (std::getline(in, line)) {
        ++number;
        if (number > 1000 || line.size() > 1000) return bad("not a settings file");
        line = Trim(line);
        if (line.empty() || line[0] == '#' || line[0] == ';') continue;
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
        bool ok = true;
        if (section == "video") {
            if (key == "fullscreen") ok = ParseBool(value, s.fullscreen);
            if (key == "double_pixels") ok = ParseBool(value, s.doublePixels);
            if (key == "widescreen") ok = ParseBool(value, s.widescreen);
            if (key == "soft_flashes") ok = ParseBool(value, s.softFlashes);
        } else if (section == "show") {
            if (key == "debug") ok = ParseBool(value, s.debug);
            if (key == "loop") ok = ParseBool(value, s.loopDemo);
        } else if (section == "window") {
            if (key == "x") ok = ParseRange(value, -32768, 32767, place.x);
            if (key == "y") ok = ParseRange(value, -32768, 32767, place.y);
            if (key == "width") ok = ParseRange(value, 1, 32767, place.width);
            if (key == "height") ok = ParseRange(value, 1, 32767, place.height);
        } else if (section == "sound") {
            if (key == "output") {
                s.noSound = value == "none";
                c.driver = s.noSound ? "" : value;
            }
            if (key == "device") c.device = value;
            if (key == "interpolation")
                ok = ParseInt(value, std::array{0, 1, 2, 4, 8}, c.interpolation);
            if (key == "rate") ok = ParseInt(value, kMixRates, s.mixRate);
            if (key == "volume") ok = ParseRange(value, 0, 100, s.volume);
        }
        if (!ok) return bad("bad value for " + key + ": " + value);
    }
    // A window place is whole or not there.
    window = place.width > 0 && place.height > 0 ? place : WindowPlace{};
    settings = s;
    sound = c;
    return true;
}

}  // namespace

Result<bool> LoadSettingsFile(const std::string& path, DemoSettings& settings, SoundChoice& sound) {
    WindowPlace place;
    return ReadSettings(path, settings, sound, place);
}

WindowPlace LoadWindowPlace(const std::string& path) {
    DemoSettings settings;
    SoundChoice sound;
    WindowPlace place;
    if (const Result<bool> loaded = ReadSettings(path, settings, sound, place); !loaded) return {};
    return place;
}

namespace {

// Writes the file: the choices and the window's place.
Result<void> WriteSettings(const std::string& path, const DemoSettings& settings,
                           const SoundChoice& sound, const WindowPlace& place) {
    if (path.empty())
        return Fail("no place for the settings (neither XDG_CONFIG_HOME nor HOME is set)");
    std::error_code code;
    const std::filesystem::path file(path);
    if (file.has_parent_path()) std::filesystem::create_directories(file.parent_path(), code);
    std::ostringstream text;
    text << "# Kablotz: the Configuration screen's choices, written when Run is pressed.\n"
         << "[video]\n"
         << "fullscreen = " << Bool(settings.fullscreen) << "\n"
         << "double_pixels = " << Bool(settings.doublePixels) << "\n"
         << "widescreen = " << Bool(settings.widescreen) << "\n"
         << "soft_flashes = " << Bool(settings.softFlashes) << "\n"
         << "[show]\n"
         << "debug = " << Bool(settings.debug) << "\n"
         << "loop = " << Bool(settings.loopDemo) << "\n"
         << "[sound]\n"
         << "output = " << (settings.noSound ? std::string("none") : sound.driver) << "\n";
    text << "device = " << (PlainName(sound.device) ? sound.device : std::string()) << "\n";
    text << "interpolation = " << sound.interpolation << "\n"
         << "rate = " << settings.mixRate << "\n"
         << "volume = " << settings.volume << "\n";
    if (place.width > 0 && place.height > 0) {
        text << "[window]\n"
             << "x = " << place.x << "\n"
             << "y = " << place.y << "\n"
             << "width = " << place.width << "\n"
             << "height = " << place.height << "\n";
    }
    return ReplaceFile(path, text.str());
}

}  // namespace

Result<void> SaveSettingsFile(const std::string& path, const DemoSettings& settings,
                              const SoundChoice& sound) {
    return WriteSettings(path, settings, sound, LoadWindowPlace(path));
}

Result<void> SaveWindowPlace(const std::string& path, const WindowPlace& place) {
    DemoSettings settings;
    settings.mixRate = kDefaultMixRate;
    SoundChoice sound;
    WindowPlace kept;
    if (const Result<bool> loaded = ReadSettings(path, settings, sound, kept); !loaded)
        return loaded.failure();
    if (kept == place) return {};
    return WriteSettings(path, settings, sound, place);
}
