// The player's overlay: the part on screen, the time, a bar with the parts as chapters, the
// pause and volume state, and on request the list of keys. It is drawn into a picture of its
// own that the console shows over the frames, so no frame of the show ever holds it.
//
// The picture is ARGB with straight alpha, kOverlayScale times the console's 320x200, fully
// transparent where nothing is drawn: a dark band along the bottom with the part's name, the
// time and the volume above the chapter bar; a pause symbol in the middle while paused; the
// keys on a dark panel with `help`. Text is set with FreeType from DejaVu Sans; without the
// font file the bar and the symbols are drawn alone.
#pragma once

#include <memory>
#include <span>
#include <string>

#include "image/surface.h"

class Font;

struct OverlayState {
    int part = -1;                     // the part on screen, its index in kTimeline; -1: none
    double seconds = 0.0;              // the music time of the frame on screen
    double duration = 0.0;             // the show's length in seconds
    std::span<const double> chapters;  // the music time each part starts at, in timeline order
    bool paused = false;
    bool muted = false;
    int volumePercent = 100;
    bool help = false;  // the list of keys
};

// The overlay's size: this many overlay pixels to a console pixel each way.
constexpr int kOverlayScale = 2;

// "m:ss" of whole seconds (negative times as 0:00); hours as "h:mm:ss".
std::string ClockText(double seconds);

class Overlay {
  public:
    // With the bold DejaVu Sans of the system.
    Overlay();
    // With the font at `fontPath`; a file that cannot be read leaves the overlay without text.
    explicit Overlay(const std::string& fontPath);
    ~Overlay();
    Overlay(const Overlay&) = delete;
    Overlay& operator=(const Overlay&) = delete;

    // Whether the font was found, so the overlay draws text.
    bool HasText() const { return font_ != nullptr; }

    // The state drawn into the overlay picture (ARGB, transparent where nothing is drawn), a
    // whole multiple of the console's 320x200. Drawn again only when something it shows
    // changed (the time by the second, the bar by the pixel).
    const Surface& Draw(const OverlayState& state);

  private:
    struct Shown;
    void DrawBand(const OverlayState& state);
    void DrawBar(const OverlayState& state);
    void DrawPauseSymbol();
    void DrawHelp();

    Surface picture_;
    std::unique_ptr<Font> font_;
    std::unique_ptr<Shown> shown_;  // what the picture holds now
};
