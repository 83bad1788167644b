// One run of the show: loading behind the loading picture, the fade, the nineteen parts in
// step with the music, and the release of everything the run created.
#pragma once

#include <memory>
#include <optional>
#include <vector>

#include "driver/display.h"
#include "driver/music.h"
#include "driver/settings.h"
#include "platform/surface.h"
#include "platform/timer.h"

class Show {
  public:
    Show(const DemoSettings& settings, Display& display, Music& music);
    ~Show();

    // Loading, fade, the parts, end of run. Throws DynamicError.
    void Run();

    // The music position the parts read: the module's, or with "No sound" musicTimer's.
    int GetMusicOrder() const;
    int GetMusicRow() const;

  private:
    void Load();
    void LoadingFade();
    void StartMusic();
    // timeline.cpp: the objects the parts use, their set-up and release, and the script.
    void LoadParts();
    void PlayTimeline();
    void ReleaseParts();
    void EndOfRun();

    // The shared frame loop: true while the music order is below endOrder (quit key, debug skip).
    bool PartRunning(int endOrder);
    void BeginPart(const char* logLine);
    void EndPart();
    void Present(Surface& surface);

    const DemoSettings& settings_;
    Display& display_;
    Music& music_;
    Console& console_;

    Surface frameSurface_{320, 200};
    Surface workSurface_{320, 200};
    Surface quarterSurface_{160, 100};
    std::unique_ptr<Surface> loadingPicture_;

    Timer loadTimer_;
    Timer partTimer_;
    Timer effectTimer_;
    Timer frameTimer_;
    std::optional<Timer> musicTimer_;

    std::unique_ptr<struct PartObjects> parts_;

    int frameCounter_ = 0;
    int lastOrder_ = 0;
    int lastRow_ = 0;
};
