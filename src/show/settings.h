// The show's settings, chosen on the Configuration screen or on the command line.
#pragma once

struct DemoSettings {
    bool fullscreen = true;
    bool doublePixels = false;
    bool widescreen = false;
    bool debug = false;
    bool loopDemo = false;
    bool noSound = false;
    int mixRate = 0;   // Hz; 0 until chosen
    int volume = 100;  // % of the module's own level: the player's volume, remembered
};
