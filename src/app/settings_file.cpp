#include "app/settings_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <optional>
#include <sstream>

#include "platform/file_guard.h"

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

bool ParseInt(const std::string& value, std::initializer_list<int> allowed, int& out) {
    for (const int candidate : allowed) {
        if (value == std::to_string(candidate)) {
            out = candidate;
            return true;
        }
    }
    return false;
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

// The whole settings file, read like a data file: a regular file only (a FIFO or a device is
// refused without reading: the open does not block), at most kMaxSettingsBytes. Nothing when
// there is no file; a failure naming the file and the cause when it cannot be used.
Result<std::optional<std::string>> ReadSettingsText(const std::string& path) {
    const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
    if (fd < 0) {
        if (errno == ENOENT) return std::optional<std::string>();
        return Fail("cannot read " + path + ": " + std::strerror(errno));
    }
    std::string error;
    std::string text;
    struct stat st {};
    if (::fstat(fd, &st) != 0) {
        error = "cannot read " + path + ": " + std::strerror(errno);
    } else if (!S_ISREG(st.st_mode)) {
        error = path + " is not a regular file";
    } else if (st.st_size > static_cast<off_t>(kMaxSettingsBytes)) {
        error = path + " holds " + std::to_string(st.st_size) + " bytes, more than the " +
                std::to_string(kMaxSettingsBytes) + " a settings file may";
    } else {
        // One byte more than allowed: a file that grows while it is read is caught too.
        char buffer[kMaxSettingsBytes + 1];
        size_t got = 0;
        while (got < sizeof buffer) {
            const ssize_t n = ::read(fd, buffer + got, sizeof buffer - got);
            if (n < 0 && errno == EINTR) continue;
            if (n < 0) {
                error = "cannot read " + path + ": " + std::strerror(errno);
                break;
            }
            if (n == 0) break;
            got += static_cast<size_t>(n);
        }
        if (error.empty() && got > kMaxSettingsBytes) {
            error = path + " grew past " + std::to_string(kMaxSettingsBytes) +
                    " bytes while it was read";
        }
        if (error.empty()) text.assign(buffer, got);
    }
    ::close(fd);
    if (!error.empty()) return Fail(std::move(error));
    return std::optional<std::string>(std::move(text));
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

Result<bool> LoadSettingsFile(const std::string& path, DemoSettings& settings, SoundChoice& sound) {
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
        } else if (section == "show") {
            if (key == "debug") ok = ParseBool(value, s.debug);
            if (key == "loop") ok = ParseBool(value, s.loopDemo);
        } else if (section == "sound") {
            if (key == "output") {
                s.noSound = value == "none";
                c.driver = s.noSound ? "" : value;
            }
            if (key == "device") c.device = value;
            if (key == "interpolation") ok = ParseInt(value, {0, 1, 2, 4, 8}, c.interpolation);
            if (key == "rate") ok = ParseInt(value, {44100, 22050, 11025, 8000}, s.mixRate);
        }
        if (!ok) return bad("bad value for " + key + ": " + value);
    }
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
    text << "device = " << (PlainName(sound.device) ? sound.device : std::string()) << "\n";
    text << "interpolation = " << sound.interpolation << "\n"
         << "rate = " << settings.mixRate << "\n";
    // A settings.ini that is a link (kept in a dotfile repository, say) stays a link: the file
    // it points to gets the new settings.
    std::string target = path;
    struct stat st {};
    if (::lstat(path.c_str(), &st) == 0 && S_ISLNK(st.st_mode)) {
        const std::filesystem::path real = std::filesystem::canonical(file, code);
        if (code) return Fail("cannot write " + path + ": it is a link to a missing file");
        target = real.string();
    }
    const bool existed = ::stat(target.c_str(), &st) == 0;
    if (existed && !S_ISREG(st.st_mode))
        return Fail("cannot write " + path + ": " + target + " is not a regular file");
    // Written into a new file beside it, made exclusively (never through a leftover file or
    // link), and renamed over it, so that a crash leaves the old one whole.
    const Result<UniqueFile> made = CreateUniqueFile(target + ".new-", 0644);
    if (!made) return Fail("cannot write " + path + ": " + made.error());
    const int fd = made->fd;
    const std::string& temporary = made->path;
    std::string error;
    const std::string bytes = text.str();
    bool ok = !existed || ::fchmod(fd, st.st_mode & 07777) == 0;
    for (size_t done = 0; ok && done < bytes.size();) {
        const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
        if (n < 0 && errno == EINTR) continue;
        ok = n > 0;
        if (ok) done += static_cast<size_t>(n);
    }
    ok = ok && ::fsync(fd) == 0;
    if (!ok) error = "cannot write " + temporary + ": " + std::strerror(errno);
    ok = ::close(fd) == 0 && ok;
    if (ok && ::rename(temporary.c_str(), target.c_str()) != 0) {
        error = "cannot write " + target + ": " + std::strerror(errno);
        ok = false;
    }
    if (!ok) {
        if (error.empty()) error = "cannot write " + temporary + ": " + std::strerror(errno);
        ::unlink(temporary.c_str());
        return Fail(std::move(error));
    }
    return {};
}
