// RunDemo: everything after the Configuration screen: log, archive, sound, console, the runs
// and the shutdown, on a console and sound system given by the caller.
#pragma once

#include <string>
#include <vector>

#include "app/run_options.h"
#include "audio/sound_choice.h"
#include "show/settings.h"

class Console;
class Music;

// Returns the exit code: 0 on a normal end and on the quit key, 1 on any error.
int RunDemo(const DemoSettings& settings, const RunOptions& options, const SoundChoice& sound,
            Console& console, Music& music);

// What the show says when its sound output does not open: the output and device that failed,
// why, and the way round it.
std::string SoundErrorMessage(const SoundChoice& sound, const std::string& reason);

// The directory of the running executable (data is generated beside it).
std::string ExecutableDirectory();

// Where the show's data (Kablotz.ks, data/) is looked for, in order: `given` (--data-dir)
// alone when it is set; otherwise $KABLOTZ_DATA_DIR, the executable's directory and
// ../share/kablotz beside it.
std::vector<std::string> DataDirCandidates(const std::string& given);

// The first candidate holding Kablotz.ks or a data/ folder, or "" when none does; `tried`
// receives the candidates.
std::string FindDataDir(const std::string& given, std::vector<std::string>* tried = nullptr);
