// --capture: the show rendered offline on a virtual clock that advances 1/fps per presented
// frame, with the module rendered in lock-step (rate/fps samples a frame, the remainder
// carried), into a video or a directory of PNG frames plus audio.wav.
#pragma once

#include "app/run_options.h"
#include "show/settings.h"

class Log;

int RunCapture(const DemoSettings& settings, const RunOptions& options, Log& log);
