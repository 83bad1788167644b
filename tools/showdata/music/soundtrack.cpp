#include "music/soundtrack.h"

std::vector<uint8_t> BuildSoundtrack(const std::string& /*scoreText*/, std::string* error) {
    if (error) *error = "no soundtrack compiler yet";
    return {};
}
