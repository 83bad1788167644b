// Turns a clip's frames into the show's animation file.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "canvas.h"

// The ".anm" bytes of the frames (160 × 100, block size 2), or empty with a message.
std::vector<uint8_t> EncodeClip(const std::vector<Canvas>& frames, std::string* error);
