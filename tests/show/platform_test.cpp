/*
 * Checks surface copying and clipping, a timer driven by a virtual clock, copies of DynamicError,
 * and how Display sizes the console, places the 320x200 picture between black bars and logs its
 * setup on a HeadlessConsole. Areas are written as left, top, right, bottom, with the right and
 * bottom edges exclusive, as the shrink test shows.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "image/surface.h"
#include "platform/headless/headless_console.h"
#include "platform/timer.h"

TEST(Surface, NewSurfaceIsBlack) {
    Surface s(7, 5);
    for (int i = 0; i < 35; ++i) EXPECT_EQ(s.Pixels()[i], 0u);
}

#include "fixtures.h"
#include "log_capture.h"
#include "show/display.h"
#include "show/dynamic_error.h"
#include "show/log.h"

TEST(Surface, CopyBetweenAreasDoublesExactly) {
    // Each source pixel holds y * 1000 + x, a distinct value, so each doubled target pixel must
    // equal the source pixel at half its coordinates.
    Surface src(320, 200);
    for (int y = 0; y < 200; ++y)
        for (int x = 0; x < 320; ++x) src.At(x, y) = static_cast<uint32_t>(y * 1000 + x);
    Surface dst(640, 400);
    src.CopyTo(dst, Area{0, 0, 320, 200}, Area{0, 0, 640, 400});
    for (int y = 0; y < 400; ++y)
        for (int x = 0; x < 640; ++x)
            ASSERT_EQ(dst.At(x, y), src.At(x / 2, y / 2)) << x << "," << y;
}

TEST(Surface, ShrinkingByOneDropsOneColumnAndOneRowEvenly) {
    Surface src(160, 100);
    for (int y = 0; y < 100; ++y)
        for (int x = 0; x < 160; ++x) src.At(x, y) = static_cast<uint32_t>(y << 8 | x);
    Surface dst(320, 200);
    dst.Clear(Color{1, 1, 1, 1}, dst.GetArea());
    // The target area is 159x99 for a 160x100 source, so one source column and one source row must
    // go.
    src.CopyTo(dst, Area{0, 0, 160, 100}, Area{0, 0, 159, 99});
    // Columns used: each source column once except exactly one dropped; same for rows.
    std::vector<int> columns(160, 0), rows(100, 0);
    // x stays below 160 and y below 100, so the low byte names the source column and the next byte
    // the source row.
    for (int x = 0; x < 159; ++x) ++columns[dst.At(x, 0) & 0xFF];
    for (int y = 0; y < 99; ++y) ++rows[dst.At(0, y) >> 8];
    EXPECT_EQ(std::count(columns.begin(), columns.end(), 0), 1);
    EXPECT_EQ(std::count(rows.begin(), rows.end(), 0), 1);
    EXPECT_EQ(columns[0], 1);  // the first is kept: the drop happens inside, not at the edge
    // Exclusive right and bottom edges: column 159 and row 99 untouched.
    EXPECT_EQ(dst.At(159, 10), 0xFFFFFFu & 0xFFFFFF);
    EXPECT_EQ(dst.At(10, 99), 0xFFFFFFu);
}

TEST(Surface, CopyClipsToTheTarget) {
    Surface src(4, 4);
    src.Clear(Color{1, 0, 0, 1}, src.GetArea());
    Surface dst(3, 3);
    // Area {1, 1, 5, 5} is 4x4 starting at (1, 1); the 3x3 target keeps only columns and rows 1 to
    // 2, so (0, 0) stays black.
    src.CopyTo(dst, src.GetArea(), Area{1, 1, 5, 5});  // runs past the right and bottom
    EXPECT_EQ(dst.At(0, 0), 0u);
    EXPECT_EQ(dst.At(2, 2), 0xFF0000u);
    // Nothing is asserted: the call only has to complete for an area that misses the target
    // entirely.
    src.CopyTo(dst, src.GetArea(), Area{-10, -10, -6, -6});  // wholly outside: nothing
}

TEST(Timer, ReadsItsClockWhileStarted) {
    VirtualClock clock;
    Timer t(clock);
    clock.Advance(5.0);
    // Before Start the timer ignores the clock: five seconds passed and it still reads 0.
    EXPECT_EQ(t.Time(), 0.0);
    t.Start();
    clock.Advance(1.5);
    EXPECT_DOUBLE_EQ(t.Time(), 1.5);
    // Set rebases the running timer, so 0.25 s later it reads 10.25, and after Stop it keeps that
    // value.
    t.Set(10.0);
    clock.Advance(0.25);
    EXPECT_DOUBLE_EQ(t.Time(), 10.25);
    t.Stop();
    clock.Advance(3.0);
    EXPECT_DOUBLE_EQ(t.Time(), 10.25);
}

TEST(DynamicError, CopyCarriesTheMessageInANewErrorObject) {
    DynamicError original("error loading snurr2.tga");
    DynamicError copy(original);
    EXPECT_EQ(copy.Message(), "error loading snurr2.tga");
    EXPECT_EQ(copy.GetError().Message(), "error loading snurr2.tga");
    EXPECT_STREQ(copy.what(), "error loading snurr2.tga");
    DynamicError assigned("other");
    assigned = original;
    EXPECT_EQ(assigned.Message(), original.Message());
    try {
        throw DynamicError("thrown");
    } catch (const std::exception& e) {
        EXPECT_STREQ(e.what(), "thrown");
    }
}

// One expected layout: the settings that choose it, the console size, the picture area, the two
// bar areas and whether bars are shown.
struct LayoutCase {
    bool fullscreen, widescreen, doublePixels;
    int width, height;
    Area dest, top, bottom;
    bool letterbox;
};

TEST(Display, ConsoleSizeAndAreasForEveryMode) {
    // Full screen without widescreen gives a 4:3 console: 240 rows around a 200-row picture leave
    // (240 - 200) / 2 = 20 rows of bar above and below, 40 when doubled to 640x480. Otherwise the
    // console is the picture's size, with bars of zero height.
    const LayoutCase cases[] = {
        {true,
         false,
         false,
         320,
         240,
         {0, 20, 320, 220},
         {0, 0, 320, 20},
         {0, 220, 320, 240},
         true},
        {true, false, true, 640, 480, {0, 40, 640, 440}, {0, 0, 640, 40}, {0, 440, 640, 480}, true},
        {false, false, false, 320, 200, {0, 0, 320, 200}, {0, 0, 320, 0}, {0, 0, 320, 0}, false},
        {true, true, false, 320, 200, {0, 0, 320, 200}, {0, 0, 320, 0}, {0, 0, 320, 0}, false},
        {false, false, true, 640, 400, {0, 0, 640, 400}, {0, 0, 640, 0}, {0, 0, 640, 0}, false},
        {true, true, true, 640, 400, {0, 0, 640, 400}, {0, 0, 640, 0}, {0, 0, 640, 0}, false},
    };
    for (const LayoutCase& c : cases) {
        DemoSettings s;
        s.fullscreen = c.fullscreen;
        s.widescreen = c.widescreen;
        s.doublePixels = c.doublePixels;
        const DisplayLayout l = ChooseDisplayLayout(s);
        SCOPED_TRACE(testing::Message() << c.width << "x" << c.height);
        EXPECT_EQ(l.width, c.width);
        EXPECT_EQ(l.height, c.height);
        EXPECT_EQ(l.destArea, c.dest);
        EXPECT_EQ(l.topBar, c.top);
        EXPECT_EQ(l.bottomBar, c.bottom);
        EXPECT_EQ(l.letterbox, c.letterbox);
    }
}

TEST(Display, BarsAreBlackOnEveryPresentedFrame) {
    DemoSettings s;
    s.doublePixels = true;  // full screen 640x480
    HeadlessConsole console;
    Log log;
    Display display(console, log);
    display.Setup(s);
    ASSERT_EQ(console.Width(), 640);
    ASSERT_EQ(console.Height(), 480);
    Surface white(320, 200);
    white.Clear(Color{1, 1, 1, 1}, white.GetArea());
    for (int frame = 0; frame < 2; ++frame) {
        // Green is painted over the whole console before each frame, so black bars show
        // PresentFrame clears them every time, not once.
        console.Picture().Clear(Color{0, 1, 0, 1}, console.Picture().GetArea());  // dirty bars
        display.PresentFrame(white);
        for (int y = 0; y < 480; ++y) {
            // The picture doubled to 640x400 fills rows 40 to 439; columns 0 and 639 check both
            // side edges.
            const uint32_t expected = (y < 40 || y >= 440) ? 0u : 0xFFFFFFu;
            ASSERT_EQ(console.Picture().At(0, y), expected) << y;
            ASSERT_EQ(console.Picture().At(639, y), expected) << y;
        }
    }
    // Each PresentFrame led to exactly one console update.
    EXPECT_EQ(console.UpdateCount(), 2);
    EXPECT_EQ(console.Title(), "Kablotz");
}

TEST(Display, SetupLogsTheOpeningLines) {
    Log runLog;
    fixtures::LogCapture log(runLog);
    DemoSettings s;
    s.fullscreen = true;
    s.widescreen = true;
    s.doublePixels = true;
    HeadlessConsole console;
    Display display(console, runLog);
    display.Setup(s);
    EXPECT_TRUE(log.Contains("Opening fullscreen console in 640x400 32 bit"));
    EXPECT_TRUE(log.Contains("Console open. Got a 640x400 console in 32 bits"));

    // A fresh log and console, so the capture sees only the window setup's lines.
    Log runLog2;
    fixtures::LogCapture log2(runLog2);
    s.fullscreen = false;
    s.doublePixels = false;
    HeadlessConsole console2;
    Display display2(console2, runLog2);
    display2.Setup(s);
    EXPECT_TRUE(log2.Contains("Opening window console in 320x200"));
}
