// Display output: the console's size and areas chosen from the settings, and PresentFrame,
// the one way a finished 320x200 frame reaches the screen. With "Soften flashes" chosen every
// picture shown passes through a FlashSoftener on its way to the console, so the window, the
// bench and the capture all see the softened frames; the show's own surfaces stay untouched.
#pragma once

#include "image/surface.h"
#include "platform/platform.h"
#include "show/flashes.h"
#include "show/settings.h"

class Log;

struct DisplayLayout {
    int width = 320;
    int height = 200;
    Area destArea;  // receives the picture
    Area topBar;    // black strips above and below it on a 4:3 full screen
    Area bottomBar;
    bool letterbox = false;  // bars cleared on every frame
};

// Full screen 4:3: 320x240 or 640x480 with bars; window or widescreen: 320x200 or 640x400.
DisplayLayout ChooseDisplayLayout(const DemoSettings& settings);

class Display {
  public:
    Display(Console& console, Log& log) : console_(console), log_(log) {}

    // Sets the console's options, logs the opening lines, opens it titled "Kablotz" and
    // refuses 8-bit desktops (throws DynamicError). Takes the choice of softened flashes.
    void Setup(const DemoSettings& settings);

    // Copies the 320x200 frame into destArea (doubled in the doubled sizes), clears the bars
    // when letterboxed, and updates the console.
    void PresentFrame(Surface& frame);
    // The loading picture: the same copy and an update, without the bars.
    void ShowPicture(Surface& picture);

    const DisplayLayout& Layout() const { return layout_; }
    Console& GetConsole() { return console_; }

  private:
    // The picture to copy to the console: the given one, or its softened copy.
    const Surface& Softened(const Surface& picture);

    Console& console_;
    Log& log_;
    DisplayLayout layout_;
    bool softFlashes_ = false;
    FlashSoftener softener_;
    Surface softened_;  // a softened frame; made by Setup when softening is chosen
};
