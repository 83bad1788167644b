// The viewer's keys during the real-time show, for every host that shows it live (the desktop
// window, the browser): each control key is turned into a call on the Player or the console and
// never reaches the show; every other key does (Escape quits, with Debug a key skips a part).
// After a control key the overlay (part, time, chapters, volume) is shown for two seconds, and
// for as long as the show is paused. The offline runs (bench, capture) have no controls.
//
//   Space              pause / resume
//   Left, Right        5 s back / forward
//   Page Up, Page Down the previous / next part (also [ and ])
//   Home               from the start
//   comma, period      while paused: one frame back / forward
//   M                  mute on / off
//   + (=, keypad +)    volume up, - (keypad -) down, 10 % a step
//   H, ?               the list of keys on / off
//   F11                full screen on / off
//   F12                a screenshot (the host's SaveScreenshot)
#pragma once

#include <functional>

#include "app/overlay.h"
#include "platform/platform.h"

class Player;

enum class PlayerCommand {
    kNone,  // not a control key: it goes to the show
    kPause,
    kSeekBack,
    kSeekForward,
    kPreviousPart,
    kNextPart,
    kRestart,
    kFrameBack,
    kFrameForward,
    kMute,
    kVolumeUp,
    kVolumeDown,
    kHelp,
    kFullscreen,
    kScreenshot,
};

// The command of a key; kNone for keys held with Ctrl or Alt and for every other key.
PlayerCommand CommandOfKey(const Key& key);

// How far Left and Right seek, and the volume's step.
constexpr double kSeekStepSeconds = 5.0;
constexpr int kVolumeStepPercent = 10;
// How long the overlay stays after a control key while the show plays.
constexpr double kOverlaySeconds = 2.0;

class PlayerControls {
  public:
    PlayerControls(Player& player, Console& console);
    ~PlayerControls();

    // A key read by the host at host time `now`: true when it was a control key, done here.
    bool HandleKey(const Key& key, double now);
    // After every Step: the overlay given to the console while it is due, taken away after.
    void UpdateOverlay(double now);

    // F12: the host's SaveScreenshot; unset, F12 does nothing.
    std::function<void()> saveScreenshot;
    // The volume or mute changed (the host remembers the volume).
    std::function<void(int volumePercent, bool muted)> onVolume;
    // Draws the overlay for the console to show over the frames; unset, there is no overlay (the
    // browser's page draws its own controls).
    std::function<const Surface*(const OverlayState&)> drawOverlay;

  private:
    Player& player_;
    Console& console_;
    bool help_ = false;
    bool shown_ = false;
    double shownUntil_ = -1.0;
};
