// The frame shared by the offline modes (--bench, --capture): the show on a headless console
// whose virtual clock advances 1/fps after every presented frame, with desktop message boxes
// off, Debug and Loop demo off, and the picture without bars (320x200, or 640x400 doubled).
#pragma once

#include <functional>
#include <string>

#include "app/run_options.h"
#include "platform/console.h"
#include "show/settings.h"

class Music;

struct OfflineHooks {
    // A part starts, with its index in kTimeline.
    std::function<void(int part)> onPart;
    // A frame was presented; the clock advances right after. False ends the run there, as
    // the quit key does.
    std::function<bool(const Surface& picture)> onFrame;
};

// The settings an offline run uses, from the chosen ones.
DemoSettings OfflineSettings(const DemoSettings& chosen, bool noSound);

// Runs the show (RunDemo) offline; returns its exit code.
int RunOffline(const DemoSettings& settings, const RunOptions& options, Music& music,
               const OfflineHooks& hooks);
