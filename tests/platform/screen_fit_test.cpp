#include "platform/screen_fit.h"

#include <gtest/gtest.h>

TEST(ScreenFit, PlacesAndScalesTheConsoleOnTheScreen) {
    struct Case {
        int width, height, outWidth, outHeight;
        bool fullscreen, widescreen;
        ScreenFilter filter;
        ScreenFit fit;
    };
    const ScreenFilter sharp = ScreenFilter::kSharp;
    const ScreenFilter nearest = ScreenFilter::kNearest;
    const Case cases[] = {
        // 1080p, 4.5x: the full-screen console with its bars, and a window's console after
        // Alt+Enter, land on the same 1440x900 picture.
        {320, 240, 1920, 1080, true, false, sharp, {240, 0, 1440, 1080, 5}},
        {320, 200, 1920, 1080, true, false, sharp, {240, 90, 1440, 900, 5}},
        {320, 200, 1920, 1080, true, false, nearest, {240, 90, 1440, 900, 1}},
        // Widescreen: no 4:3 area.
        {320, 200, 1920, 1080, true, true, sharp, {96, 0, 1728, 1080, 6}},
        // Whole multiples need no second step.
        {320, 200, 1280, 800, false, false, sharp, {0, 0, 1280, 800, 1}},
        {320, 240, 3840, 2160, true, false, sharp, {480, 0, 2880, 2160, 1}},
        {640, 480, 1920, 1080, true, false, sharp, {240, 0, 1440, 1080, 3}},
        // A resized window: aspect kept, centred.
        {320, 200, 1000, 1000, false, false, sharp, {0, 187.5f, 1000, 625, 4}},
        {0, 200, 1920, 1080, true, false, sharp, {0, 0, 0, 0, 1}},
    };
    for (const Case& c : cases) {
        const ScreenFit fit = FitScreen(c.width, c.height, c.outWidth, c.outHeight, c.fullscreen,
                                        c.widescreen, c.filter);
        SCOPED_TRACE(std::to_string(c.width) + "x" + std::to_string(c.height) + " on " +
                     std::to_string(c.outWidth) + "x" + std::to_string(c.outHeight));
        EXPECT_FLOAT_EQ(fit.x, c.fit.x);
        EXPECT_FLOAT_EQ(fit.y, c.fit.y);
        EXPECT_FLOAT_EQ(fit.width, c.fit.width);
        EXPECT_FLOAT_EQ(fit.height, c.fit.height);
        EXPECT_EQ(fit.prescale, c.fit.prescale);
    }
}

TEST(ScreenFit, RememberedWindowPlaceStaysOnAVisibleDisplay) {
    // Two displays side by side: 1920x1080 and, right of it, 1280x1024.
    const WindowRect displays[] = {{0, 0, 1920, 1080}, {1920, 0, 1280, 1024}};
    struct Case {
        WindowRect want, fit;
    };
    const Case cases[] = {
        {{100, 80, 960, 600}, {100, 80, 960, 600}},      // inside: kept
        {{2000, 100, 640, 400}, {2000, 100, 640, 400}},  // on the second display
        {{1800, 50, 640, 400}, {1920, 50, 640, 400}},    // mostly on the second: moved onto it
        {{1500, 900, 640, 400}, {1280, 680, 640, 400}},  // over the bottom right: pulled in
        {{5000, 3000, 640, 400}, {640, 340, 640, 400}},  // a display gone: centred on the first
        {{-50, -20, 4000, 3000}, {0, 0, 1920, 1080}},    // larger than the display: shrunk
        {{300, 200, 0, 0}, {300, 200, 0, 0}},            // no size: nothing remembered
    };
    for (const Case& c : cases) {
        const WindowRect fit = FitWindowOnDisplays(c.want, displays, 2);
        EXPECT_EQ(fit, c.fit) << c.want.x << "," << c.want.y << " " << c.want.width << "x"
                              << c.want.height << " -> " << fit.x << "," << fit.y << " "
                              << fit.width << "x" << fit.height;
    }
    EXPECT_EQ(FitWindowOnDisplays({10, 10, 640, 400}, displays, 0), (WindowRect{10, 10, 640, 400}));
}
