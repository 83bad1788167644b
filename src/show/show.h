// One run of the show: loading behind the loading picture, the fade, the nineteen parts in
// step with the music (the timeline, played on the Stage), and the release of everything the
// run created.
#pragma once

#include <memory>

#include "image/surface.h"
#include "platform/timer.h"
#include "show/settings.h"
#include "show/stage.h"

class DataSource;
class Display;
class Music;

class Show {
  public:
    // firstPart: the index in kTimeline of the part shown first (the ones before it are
    // skipped); frameStep: the frame period of an offline run, 0 on the real-time display.
    // Every data file comes from `data`.
    Show(const DemoSettings& settings, Display& display, Music& music, DataSource& data,
         int firstPart = 0, double frameStep = 0.0);
    ~Show();

    // Loading, fade, the parts, end of run. Throws DynamicError (QuitRequest for the quit key).
    void Run();

  private:
    void Load();
    // Loads and checks the song; a module that cannot carry the show throws, naming the file
    // and the cause.
    void LoadModule();
    void LoadingFade();
    void EndOfRun();

    Display& display_;
    Music& music_;
    DataSource& data_;
    Stage stage_;
    int firstPart_;
    double frameStep_;
    std::unique_ptr<Surface> loadingPicture_;
    Timer loadTimer_;
};
