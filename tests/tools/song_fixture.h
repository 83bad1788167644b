// The show's song as the tests read it: the score from content/ and the module's timing.
#pragma once

#include <fstream>
#include <sstream>
#include <string>

namespace songtest {

constexpr double kOrderSeconds = 3.84;  // speed 6 at 250 BPM, 64 rows
constexpr int kSongOrders = 44;

inline std::string ReadScore() {
    std::ifstream in(KABLOTZ_CONTENT_DIR "/score.txt", std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

}  // namespace songtest
