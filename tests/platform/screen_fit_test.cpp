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
