// Where the console's picture goes on the screen, and how it is scaled there.
#pragma once

enum class ScreenFilter {
    kNearest,  // nearest neighbour straight to the final size: uneven rows at 4.5x
    kSharp,    // nearest to the next whole multiple, then linear down to the final size
};

struct ScreenFit {
    float x = 0, y = 0, width = 0, height = 0;  // the picture on the output, in pixels
    int prescale = 1;  // the sharp filter's whole-number step; 1 when not needed
};

// Fits a width x height console into an output of outWidth x outHeight, keeping its aspect
// and centred. On a full screen a 16:10 console (a window's 320x200) is placed as the
// full-screen console shows it: in a 4:3 area, unless widescreen. With the sharp filter and a
// scale that is not a whole number, prescale is the next whole multiple above it.
ScreenFit FitScreen(int width, int height, int outWidth, int outHeight, bool fullscreen,
                    bool widescreen, ScreenFilter filter);

// A window's place on the desktop: its top left corner and size in desktop pixels (the
// displays' bounds are given the same way). A width of 0: no place.
struct WindowRect {
    int x = 0, y = 0, width = 0, height = 0;
    bool operator==(const WindowRect&) const = default;
};

// A remembered window place made visible on the displays there are now: on the display it
// overlaps most (centred on the first when it overlaps none), no larger than that display and
// wholly inside it. A place without a size, or no displays, is returned as it is.
WindowRect FitWindowOnDisplays(const WindowRect& want, const WindowRect* displays, int count);
