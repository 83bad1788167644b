// The layout of an XM module file (version 1.04, what every tracker writes): header, patterns,
// instruments with their sample headers and sample data, back to back. The module player
// loads a file cut short without a word (the missing samples play as silence), so the show
// walks the layout itself to see that the file holds everything its header promises.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

// Empty when data is a complete XM 1.04 file, or not an XM 1.04 file at all (then the player
// decides); otherwise what is missing: "cut short: it ends at byte 78920, in the sample headers
// of instrument 1 of 16".
std::string XmLayoutProblem(const uint8_t* data, size_t size);
