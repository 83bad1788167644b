// Screenshots: the console's picture saved as a PNG, each console pixel enlarged to a square of
// whole screen pixels as the window shows it, in the user's pictures folder.
#pragma once

#include <string>

#include "base/result.h"
#include "image/surface.h"

// Where screenshots go: "Kablotz" in the user's pictures folder, which is $XDG_PICTURES_DIR,
// else the XDG_PICTURES_DIR line of user-dirs.dirs in $XDG_CONFIG_HOME (~/.config), else
// ~/Pictures. Empty when none of these can be told (no HOME).
std::string ScreenshotFolder();

// The file name for a screenshot taken at `unixMillis` (local time):
// "kablotz-YYYYMMDD-HHMMSS-mmm.png".
std::string ScreenshotName(long long unixMillis);

// Writes the picture enlarged `scale` times (1..16) into ScreenshotFolder(), created when
// missing, under a name of the current time that no file has yet. Returns the path written;
// a failure names the folder or the file and the cause.
Result<std::string> SaveScreenshot(const Surface& picture, int scale);
