// The Configuration screen's choices kept between starts: an INI-style file, by default
// $XDG_CONFIG_HOME/kablotz/settings.ini (~/.config/kablotz/ when XDG_CONFIG_HOME is unset).
//
//   [video]   fullscreen, double_pixels, widescreen, soft_flashes  (true / false)
//   [show]    debug, loop                            (true / false)
//   [sound]   output (an SDL audio driver name, or "none" for No sound), device,
//             interpolation (0, 1, 2, 4, 8), rate (one of kMixRates),
//             volume (0 to 100: % of the module's level, the player's + and - keys)
//   [window]  x, y, width, height: the window's place in window mode, kept when the show ends
//             (sizes 1..32767, positions -32768..32767; all four or none)
//
// Keys that are missing keep the value given; unknown sections and keys are skipped. A file
// that cannot be read, is not a regular file (a FIFO, a device: refused without reading), is
// larger than 8 KiB or holds anything else (a line that is not a section or key = value, a
// value out of range) is ignored as a whole.
#pragma once

#include <string>

#include "audio/sound_choice.h"
#include "base/result.h"
#include "show/settings.h"

// The file's place; empty when neither XDG_CONFIG_HOME nor HOME is set.
std::string SettingsFilePath();

// Reads the file into settings and sound. True when there was a good file, false when there
// is none (or no path); a failure saying why on one line, naming the file, when it is ignored
// (nothing is changed then).
Result<bool> LoadSettingsFile(const std::string& path, DemoSettings& settings, SoundChoice& sound);

// Writes the file (and the window's place that it holds already), creating its directory: into a
// new temporary beside it (created exclusively, never through an existing file or link), then
// renamed over it. When the file is a link, the file it points to is replaced and the link stays. A
// failure saying why when that fails (also for a link to a missing file, or a file that is not a
// regular one).
Result<void> SaveSettingsFile(const std::string& path, const DemoSettings& settings,
                              const SoundChoice& sound);

// Where the window was in window mode: its top left corner and size on the desktop, in
// pixels; a width of 0 when not known.
struct WindowPlace {
    int x = 0;
    int y = 0;
    int width = 0;
    int height = 0;
    bool operator==(const WindowPlace&) const = default;
};

// The window's place kept in the file; none when there is no good file or no place in it.
WindowPlace LoadWindowPlace(const std::string& path);

// Keeps the window's place in the file and leaves the rest of it as it is (a missing file is
// made with the default choices). A file that is ignored for a fault is not written over: the
// failure says why.
Result<void> SaveWindowPlace(const std::string& path, const WindowPlace& place);
