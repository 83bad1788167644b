// The show's process: command line, Configuration screen, start-up, the runs and shutdown.
// Exit codes: 0 on a normal end and on the quit key, 1 on any error, 2 on a bad command line.
#pragma once

#include <string>

#include "driver/settings.h"

class Console;
class Music;

int DemoMain(int argc, char** argv);

// Everything after the Configuration screen: log, archive, sound, console, the runs and the
// shutdown, on a console and sound system given by the caller. Returns the exit code.
int RunDemo(const DemoSettings& settings, const RunOptions& options, const SoundChoice& sound,
            Console& console, Music& music);

// The directory of the running executable (data is generated beside it).
std::string ExecutableDirectory();
