// Stage: what the parts of the timeline work with. It holds the part objects, the 320x200
// frame and work surfaces and the 160x100 quarter surface, the part and effect timers, and
// the music position, and runs the frame loop that every part shares: PartRunning at the top
// of a frame, Present at its end, BeginPart and EndPart around a part.
#pragma once

#include <optional>

#include "image/surface.h"
#include "platform/timer.h"
#include "show/part_objects.h"
#include "show/settings.h"

class Console;
class Display;
class Music;

// The time unit of the script: one music order of 64 rows, held as a 32-bit float.
constexpr float ORDER_SECONDS = 3.84f;

class Stage {
  public:
    Stage(const DemoSettings& settings, Display& display, Music& music);

    // The music order heard now: the module's, or with "No sound" musicTimer's. Unknown while
    // the sound output has not yet played the song's first frame; the music timer always knows.
    std::optional<int> MusicOrder() const;
    // The music position the parts read, an unknown order read as 0 (the song's start).
    int GetMusicOrder() const { return MusicOrder().value_or(0); }
    int GetMusicRow() const;
    // Reads r = GetMusicRow, then o = GetMusicOrder, into row and order.
    void ReadMusic();

    // Starts the music and its clock; the part timers and the frame counter start at 0.
    void StartMusic();
    // The music clock stops with the song (a key in the credits).
    void StopMusic();
    // Ends the run's music clock.
    void EndMusic() { musicTimer_.reset(); }

    // The top of every frame: the quit key throws QuitRequest; with Debug any other key jumps
    // both clocks to the end order. True while the music order is below endOrder.
    bool PartRunning(int endOrder);
    // The credits' own key check: true when a key other than the quit key was pressed (which
    // throws QuitRequest).
    bool KeyPressed();
    void BeginPart(const char* logLine);
    void EndPart();
    void Present(Surface& surface);

    double PartTime() const { return partTimer.Time(); }
    double EffectTime() const { return effectTimer.Time(); }

    PartObjects parts;
    Surface frame{320, 200};
    Surface work{320, 200};
    Surface quarter{160, 100};
    Timer partTimer;
    Timer effectTimer;

    int order = 0;  // o and r of the latest ReadMusic
    int row = 0;
    int lastOrder = 0;
    int lastRow = 0;

  private:
    const DemoSettings& settings_;
    Display& display_;
    Music& music_;
    Console& console_;
    Timer frameTimer_;
    std::optional<Timer> musicTimer_;
    int frameCounter_ = 0;
};
