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
    int captureWidth = 0;     // --size: the capture's frame, the picture centred in it; 0: none
    int captureHeight = 0;
    int crf = -1;                  // the video encoder's rate factor; -1: the sink's default
    std::string filter = "sharp";  // full-screen scaling: "sharp" or "nearest"
    std::string preset;            // x264's speed preset; empty: the sink's default
    bool bench = false;            // headless benchmark run
    std::string snapshotDir;       // with bench: one PNG per part, half an order into it
    int firstPart = 0;             // index in the timeline of the part the show starts at
    double startSeconds = 0.0;     // > 0: the music time the show starts at (overrides firstPart)
    double endSeconds = 0.0;       // > 0: with bench: the frames end before this music time
    int frames = 0;                // with bench: stop after this many frames of the parts; 0 = all
    double frameStep = 0.0;        // frame period of an offline run; 0 on the real-time display
    bool range = false;            // --from, --part or --to given: capture only that range
};
