// RunDemo: everything after the Configuration screen: log, archive, sound, console, the runs
// and the shutdown, on a console and sound system given by the caller.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "app/run_options.h"
#include "audio/sound_choice.h"
#include "show/settings.h"

class Clock;
class Console;
class DataSource;
class Log;
class MusicPlayer;
class Player;
class PlayerControls;
class Surface;
struct OverlayState;

struct RunHooks {
    // A part starts, with its index in kTimeline.
    std::function<void(int part)> onPart;
    // Asked after every frame; false ends the run as the quit key does.
    std::function<bool()> keepGoing;
    // The real-time show's controls (PlayerControls): F12, and a changed volume or mute.
    std::function<void()> saveScreenshot;
    std::function<void(int volumePercent, bool muted)> onVolume;
    // Draws the controls' overlay (see PlayerControls::drawOverlay); unset, none is shown.
    std::function<const Surface*(const OverlayState&)> drawOverlay;
};

// The pieces of RunDemo, for a host that runs the frames itself (the browser, on its animation
// frames). The caller makes the Log that the pieces share and the DataSource the show reads.
// StartDemo: the log, the data (opened into `data`) and the sound; nullopt when all are ready,
// otherwise the exit code (the cause reported). StepDemo: one frame at `now` with the keys the
// console has read, the control keys handed to `controls` when there are controls (the
// real-time show) and every other key to the show; false once the show is over. FinishDemo: closes
// the display, reports a failure, closes the sound and returns the exit code.
std::optional<int> StartDemo(const DemoSettings& settings, const RunOptions& options,
                             const SoundChoice& sound, MusicPlayer& music, Log& log,
                             DataSource& data);
bool StepDemo(Player& player, Console& console, double now, PlayerControls* controls = nullptr);
int FinishDemo(const Player& player, Console& console, MusicPlayer& music, Log& log);

// The show on a console and sound system given by the caller, one frame after another as fast
// as the console presents them, each at the clock's time, with the keys the console read. The
// real-time show (no options.frameStep) has the viewer's controls and ends at
// options.endSeconds.
// Returns the exit code: 0 on a normal end and on the quit key, 1 on any error.
int RunDemo(const DemoSettings& settings, const RunOptions& options, const SoundChoice& sound,
            Console& console, MusicPlayer& music, const Clock& clock, Log& log,
            const RunHooks& hooks = {});

// What the show says when its sound output does not open: the output and device that failed,
// why, and the way round it.
std::string SoundErrorMessage(const SoundChoice& sound, const std::string& reason);

// Where the show's data (Kablotz.ks, data/) is looked for, in order: `given` (--data-dir)
// alone when it is set; otherwise $KABLOTZ_DATA_DIR, the executable's directory and
// ../share/kablotz beside it.
std::vector<std::string> DataDirCandidates(const std::string& given);

// The first candidate holding Kablotz.ks or a data/ folder, or "" when none does; `tried`
// receives the candidates.
std::string FindDataDir(const std::string& given, std::vector<std::string>* tried = nullptr);
