// The show's icon for its window: kablotz.png, read at start from beside the show's data (the
// build writes it there with the data), else from where the installed layout keeps it
// (../icons/hicolor/256x256/apps/ from share/kablotz).
#pragma once

#include <optional>
#include <string>

#include "image/surface.h"

// The icon found for the data directory `dataDir`; nothing when there is none that reads.
std::optional<Surface> LoadShowIcon(const std::string& dataDir);
