// The show's settings, chosen on the Configuration screen or on the command line.
#pragma once

#include <string>

struct DemoSettings {
    bool fullscreen = true;
    bool doublePixels = false;
    bool widescreen = false;
    bool debug = false;
    bool loopDemo = false;
    bool noSound = false;
    int mixRate = 0;  // Hz; 0 until chosen
};

// The sound choices handed to the sound system before it starts.
struct SoundChoice {
    std::string driver;     // SDL audio driver name; empty = SDL's default
    std::string device;     // playback device name; empty = the driver's default device
    int interpolation = 0;  // 0 = Autodetect (the player's default), else filter taps 1, 2, 4, 8
};

// What the command line asks for beyond the settings themselves.
struct RunOptions {
    bool run = false;         // skip the Configuration screen
    bool verbose = false;     // print sink on
    std::string dataDir;      // where Kablotz.ks and data/ are; empty = the executable's directory
    std::string capturePath;  // offline render target; empty = none
    int fps = 60;             // frames per second of capture and bench
    int scale = 2;            // capture picture = console size x scale
    bool bench = false;       // headless benchmark run
    std::string snapshotDir;  // with bench: one PNG per part, half an order into it
};
