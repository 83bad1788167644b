// The Configuration screen's choices kept between starts: an INI-style file, by default
// $XDG_CONFIG_HOME/kablotz/settings.ini (~/.config/kablotz/ when XDG_CONFIG_HOME is unset).
//
//   [video]   fullscreen, double_pixels, widescreen  (true / false)
//   [show]    debug, loop                            (true / false)
//   [sound]   output (an SDL audio driver name, or "none" for No sound), device,
//             interpolation (0, 1, 2, 4, 8), rate (one of kMixRates),
//             volume (0 to 100: % of the module's level, the player's + and - keys)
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

// Writes the file, creating its directory: into a new temporary beside it (created
// exclusively, never through an existing file or link), then renamed over it. When the file is
// a link, the file it points to is replaced and the link stays. A failure saying why when that
// fails (also for a link to a missing file, or a file that is not a regular one).
Result<void> SaveSettingsFile(const std::string& path, const DemoSettings& settings,
                              const SoundChoice& sound);
