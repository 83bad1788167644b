// The show's process: command line, Configuration screen, then a run on the desktop, offline
// (--capture) or as a benchmark (--bench). Exit codes: 0 on a normal end and on the quit key,
// 1 on any error, 2 on a bad command line.
#pragma once

#include <cstdio>
#include <string>
#include <vector>

#include "config_ui/config_screen.h"
#include "platform/sdl/audio_device.h"

int DemoMain(int argc, char** argv);

// What --list-audio prints: the sound outputs as the Configuration screen offers them, with
// their devices and the defaults marked with *.
void PrintAudioOutputs(std::FILE* out, const std::vector<AudioOutput>& outputs);

// The Configuration screen's pictures from the show's data in dataDir, through the data source
// the show uses (the archive, else its data/ folder), which is closed again before the show
// opens it. Without data the pictures are missing and the screen draws placeholders.
ConfigPictures ReadConfigPictures(const std::string& dataDir);
