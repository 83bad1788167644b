#pragma once

#include <string>

// What the command line asks for beyond the settings themselves.
struct RunOptions {
    bool run = false;         // skip the Configuration screen
    bool verbose = false;     // print sink on
    bool listAudio = false;   // print the sound outputs and their devices, then stop
    std::string dataDir;      // where Kablotz.ks and data/ are; empty = the executable's directory
    std::string capturePath;  // offline render target; empty = none
    int fps = 60;             // frames per second of capture and bench
    int scale = 2;            // capture picture = console size x scale
    bool bench = false;       // headless benchmark run
    std::string snapshotDir;  // with bench: one PNG per part, half an order into it
};
