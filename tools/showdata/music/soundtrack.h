// The soundtrack: compiles the score in content/ into the XM module "kablotz.xm".
#pragma once

#include <cstdint>
#include <string>
#include <vector>

// Builds the module from the score text; empty when the score cannot be compiled (the
// message names the line and the problem).
std::vector<uint8_t> BuildSoundtrack(const std::string& scoreText, std::string* error);
