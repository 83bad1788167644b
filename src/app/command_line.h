// The command line: presets the settings the Configuration screen shows, or replaces the
// screen with --run. Defaults are the Configuration screen's own.
#pragma once

#include <string>

#include "app/run_options.h"
#include "audio/sound_choice.h"
#include "show/settings.h"

struct CommandLine {
    DemoSettings settings;
    SoundChoice sound;
    RunOptions options;
    int exitCode = -1;  // >= 0: stop with this code (help, version, bad usage)
};

// preset: the values options that are not given keep (remembered settings); the defaults
// without it.
CommandLine ParseCommandLine(int argc, const char* const* argv,
                             const CommandLine* preset = nullptr);
