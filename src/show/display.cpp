/*
 * Turns the settings into a DisplayLayout and opens the console with it. Then, for each frame, it
 * copies the 320x200 picture into the layout's destination area, softened when that is chosen,
 * before calling Update.
 */
#include "show/display.h"

#include <algorithm>

#include "show/dynamic_error.h"
#include "show/log.h"

DisplayLayout ChooseDisplayLayout(const DemoSettings& s) {
    DisplayLayout l;
    // With doubled pixels, a 4:3 full screen is 640x480: bars of 40 rows, with the picture in rows
    // 40 to 440. Otherwise the bars are zero-height areas at the top.
    const int scale = s.doublePixels ? 2 : 1;
    l.width = 320 * scale;
    if (s.fullscreen && !s.widescreen) {
        const int bar = 20 * scale;
        l.height = 240 * scale;
        l.destArea = Area{0, bar, l.width, bar + 200 * scale};
        l.topBar = Area{0, 0, l.width, bar};
        l.bottomBar = Area{0, bar + 200 * scale, l.width, l.height};
        l.letterbox = true;
    } else {
        l.height = 200 * scale;
        l.destArea = Area{0, 0, l.width, l.height};
        l.topBar = Area{0, 0, l.width, 0};
        l.bottomBar = Area{0, 0, l.width, 0};
        l.letterbox = false;
    }
    return l;
}

void Display::Setup(const DemoSettings& settings) {
    const Format format = Format::Rgb32();
    // The option is set before Open, which is where the console reads its options.
    console_.Option(settings.fullscreen ? "fullscreen output" : "windowed output");
    layout_ = ChooseDisplayLayout(settings);
    softFlashes_ = settings.softFlashes;
    softener_.Reset();
    if (softFlashes_) softened_ = Surface(320, 200);
    if (settings.fullscreen) {
        log_.Linef("Opening fullscreen console in %ix%i 32 bit", layout_.width, layout_.height);
    } else {
        log_.Linef("Opening window console in %ix%i", layout_.width, layout_.height);
    }
    console_.Open("Kablotz", layout_.width, layout_.height, format, 2);
    int bits = console_.GetFormat().BitsPerPixel();
    log_.Linef("Console open. Got a %ix%i console in %i bits", console_.Width(), console_.Height(),
               bits);
    // The lower of the console's depth and the desktop's depth decides, so an 8-bit desktop is
    // refused even when the console reports 32 bits.
    bits = std::min(bits, console_.DesktopBits());
    if (bits <= 8) throw DynamicError("please set your desktop bitdepth to 15 or higher");
    if (!settings.fullscreen) {
        console_.SetTopmost();
    }
}

const Surface& Display::Softened(const Surface& picture) {
    return softFlashes_ ? softener_.Soften(picture, softened_) : picture;
}

void Display::PresentFrame(Surface& frame) {
    const Area source{0, 0, 320, 200};
    // The source is stretched into destArea, so the doubled sizes repeat each pixel twice; the
    // bars are cleared after the copy and before Update.
    Softened(frame).CopyTo(console_.Picture(), source, layout_.destArea);
    if (layout_.letterbox) {
        const Color black{0.0f, 0.0f, 0.0f, 1.0f};
        console_.Clear(layout_.topBar, black);
        console_.Clear(layout_.bottomBar, black);
    }
    console_.Update();
}

void Display::ShowPicture(Surface& picture) {
    Softened(picture).CopyTo(console_.Picture(), Area{0, 0, 320, 200}, layout_.destArea);
    console_.Update();
}
