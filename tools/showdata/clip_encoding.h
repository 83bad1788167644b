// Turns a clip's frames into the show's animation file.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "base/result.h"
#include "canvas.h"

// The ".anm" bytes of the frames (160 × 100, block size 2); fails with the encoder's reason.
Result<std::vector<uint8_t>> EncodeClip(const std::vector<Canvas>& frames);

// Frames of an encoded clip as the show decodes them (for the contact sheet and tests);
// empty when the bytes are refused.
std::vector<Canvas> DecodeClip(const std::vector<uint8_t>& anm);
