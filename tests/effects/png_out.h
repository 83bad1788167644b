// Writes a surface as a PNG, for looking at what an effect draws. Tests write pictures only
// when KABLOTZ_TEST_PICTURES names a directory.
#pragma once

#include <cstdlib>
#include <string>

#include "image/png_writer.h"
#include "image/surface.h"

// The directory for pictures, or empty when none are wanted.
inline std::string TestPictureDir() {
    const char* dir = std::getenv("KABLOTZ_TEST_PICTURES");
    return dir ? std::string(dir) + "/" : std::string();
}
