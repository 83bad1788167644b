// The soundtrack: compiles the score in content/ into the XM module "kablotz.xm".
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "base/result.h"

// Builds the module from the score text; fails when the score cannot be compiled, the
// message naming the line and the problem.
Result<std::vector<uint8_t>> BuildSoundtrack(const std::string& scoreText);
