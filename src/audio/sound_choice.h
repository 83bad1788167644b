#pragma once

#include <array>
#include <string>

// The mixing rates the show offers, in Hz; the first is the default.
inline constexpr std::array<int, 4> kMixRates{44100, 22050, 11025, 8000};
inline constexpr int kDefaultMixRate = kMixRates[0];

// The sound choices handed to the sound system before it starts.
struct SoundChoice {
    std::string driver;     // SDL audio driver name; empty = SDL's default
    std::string device;     // playback device name; empty = the driver's default device
    int interpolation = 0;  // 0 = Autodetect (the player's default), else filter taps 1, 2, 4, 8
};
