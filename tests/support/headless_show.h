// A show run headless on a virtual clock that advances 1/fps per presented frame, with the
// tiny data set of show_data.h and the no-sound music clock.
#pragma once

#include "app/run.h"
#include "app/run_options.h"
#include "audio/music.h"
#include "audio/sound_choice.h"
#include "fixtures.h"
#include "log_capture.h"
#include "platform/headless/headless_console.h"
#include "platform/platform.h"
#include "platform/timer.h"
#include "show/log.h"
#include "show_data.h"

namespace fixtures {

class HeadlessShow {
  public:
    explicit HeadlessShow(int fps = 10) : fps_(fps) {
        Error::SetDesktopReports(false);
        console.SetPresentObserver([this](const Surface&) { clock.Advance(1.0 / fps_); });
        settings.noSound = true;
        settings.mixRate = 44100;
        options.run = true;
        options.dataDir = dir.Str();
        fixtures::WriteShowData(dir.Path() / "data");
    }
    int Run() { return RunDemo(settings, options, sound, console, music, clock, runLog); }

    fixtures::TempDir dir;
    DemoSettings settings;
    RunOptions options;
    SoundChoice sound;
    HeadlessConsole console;
    Music music;
    Log runLog;                        // the show's log
    fixtures::LogCapture log{runLog};  // its lines

    VirtualClock clock;

  private:
    int fps_;
};

}  // namespace fixtures
