#pragma once

#include <string>

// The sound choices handed to the sound system before it starts.
struct SoundChoice {
    std::string driver;     // SDL audio driver name; empty = SDL's default
    std::string device;     // playback device name; empty = the driver's default device
    int interpolation = 0;  // 0 = Autodetect (the player's default), else filter taps 1, 2, 4, 8
};
