#include "app/overlay.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstdlib>
#include <string>
#include <vector>

#include "fixtures.h"
#include "image/blend.h"
#include "image/png_reader.h"
#include "image/png_writer.h"
#include "image/text.h"
#include "show/timeline.h"

namespace {

// Chapter starts spread over a 300 s show.
std::vector<double> Chapters() {
    std::vector<double> starts;
    for (size_t i = 0; i < kTimeline.size(); ++i) starts.push_back(1.2 + 15.7 * i);
    return starts;
}

uint32_t Alpha(const Surface& s, int x, int y) {
    return s.At(x, y) >> 24;
}

// Whether any pixel of the area is drawn (not fully transparent).
bool AnyDrawn(const Surface& s, const Area& a) {
    for (int y = a.top; y < a.bottom; ++y)
        for (int x = a.left; x < a.right; ++x)
            if (Alpha(s, x, y) != 0) return true;
    return false;
}

// Pixels brighter than mid grey and nearly opaque: text and symbols on the dark panels.
int BrightPixels(const Surface& s, const Area& a) {
    int count = 0;
    for (int y = a.top; y < a.bottom; ++y)
        for (int x = a.left; x < a.right; ++x) {
            const uint32_t p = s.At(x, y);
            if ((p >> 24) > 200 && ((p >> 8) & 0xFF) > 160) ++count;
        }
    return count;
}

// The overlay over a frame, written for a look when KABLOTZ_OVERLAY_PNG names a folder: over
// the 320x200 PNG that KABLOTZ_OVERLAY_FRAME names (a --bench --snapshot picture), else over a
// checkerboard.
void MaybeWrite(const Surface& overlay, const std::string& name) {
    const char* dir = std::getenv("KABLOTZ_OVERLAY_PNG");
    if (!dir) return;
    Surface frame;
    if (const char* framePath = std::getenv("KABLOTZ_OVERLAY_FRAME")) {
        const std::vector<uint8_t> bytes = fixtures::ReadFile(framePath);
        if (auto decoded = DecodePng(bytes.data(), bytes.size())) frame = std::move(**decoded);
    }
    Surface out(overlay.Width(), overlay.Height());
    for (int y = 0; y < out.Height(); ++y)
        for (int x = 0; x < out.Width(); ++x) {
            uint32_t p = 0xFF000000u | (((x / 40 + y / 40) % 2) ? 0x4080A0u : 0xC09060u);
            if (frame.Width() > 0)
                p = 0xFF000000u |
                    frame.At(x * frame.Width() / out.Width(), y * frame.Height() / out.Height());
            BlendOver(p, overlay.At(x, y));
            out.At(x, y) = p & 0xFFFFFF;
        }
    ASSERT_TRUE(WritePng(std::string(dir) + "/" + name + ".png", out));
}

}  // namespace

TEST(Overlay, BandAndBarAlongTheBottomTransparentAbove) {
    const std::vector<double> chapters = Chapters();
    Overlay overlay;
    ASSERT_TRUE(overlay.HasText()) << "DejaVu Sans Bold is not installed";
    const Surface& picture =
        overlay.Draw(OverlayState{11, 175.4, 300.0, chapters, false, false, 80, false});
    MaybeWrite(picture, "playing");
    ASSERT_EQ(picture.Width(), 640);
    ASSERT_EQ(picture.Height(), 400);
    // Above the band nothing: the frame shows through untouched.
    EXPECT_FALSE(AnyDrawn(picture, Area{0, 0, 640, 280}));
    // The band is dark and half see-through, darker towards the bottom.
    EXPECT_EQ(picture.At(2, 398) & 0xFFFFFF, 0u);
    EXPECT_GT(Alpha(picture, 2, 398), 150u);
    EXPECT_LT(Alpha(picture, 2, 398), 255u);
    EXPECT_LT(Alpha(picture, 2, 300), Alpha(picture, 2, 398));
    // The bar: played in the accent colour left of the knob, the track right of it, a gap
    // between two chapters.
    const int barY = 373;
    const int knobX = 24 + static_cast<int>(175.4 / 300.0 * 592);
    EXPECT_EQ(picture.At(40, barY) & 0xFFFFFF, 0xFFB020u);
    EXPECT_NE(picture.At(600, barY) & 0xFFFFFF, 0xFFB020u);
    EXPECT_GT(Alpha(picture, 600, barY), Alpha(picture, 2, barY));
    EXPECT_EQ(picture.At(knobX, barY + 6) & 0xFFFFFF, 0xFFB020u);  // the knob reaches below
    const int gapX = static_cast<int>(std::lround(24 + (1.2 + 15.7 * 15) / 300.0 * 592));
    EXPECT_EQ(Alpha(picture, gapX, barY), Alpha(picture, 2, barY));
    // Text in the line above the bar: the part on the left, the time on the right.
    EXPECT_GT(BrightPixels(picture, Area{50, 336, 250, 358}), 100);
    EXPECT_GT(BrightPixels(picture, Area{520, 336, 616, 358}), 100);
    // No pause symbol while playing.
    EXPECT_FALSE(AnyDrawn(picture, Area{300, 150, 340, 190}));
}

TEST(Overlay, PauseSymbolAndKeysWhenAsked) {
    const std::vector<double> chapters = Chapters();
    Overlay overlay;
    const Surface& paused =
        overlay.Draw(OverlayState{3, 50.0, 300.0, chapters, true, true, 60, false});
    MaybeWrite(paused, "paused-muted");
    EXPECT_GT(BrightPixels(paused, Area{300, 150, 340, 190}), 300);  // the two bars
    EXPECT_FALSE(AnyDrawn(paused, Area{0, 0, 640, 100}));
    const Surface& help =
        overlay.Draw(OverlayState{3, 50.0, 300.0, chapters, false, false, 100, true});
    MaybeWrite(help, "help");
    EXPECT_TRUE(AnyDrawn(help, Area{100, 30, 540, 100}));
    EXPECT_GT(BrightPixels(help, Area{100, 60, 540, 280}), 1500);  // eleven lines of keys
    EXPECT_FALSE(AnyDrawn(help, Area{0, 0, 60, 280}));
}

TEST(Overlay, WithoutTheFontBarAndSymbolsStill) {
    const std::vector<double> chapters = Chapters();
    Overlay overlay("/nonexistent/font.ttf");
    EXPECT_FALSE(overlay.HasText());
    const Surface& picture =
        overlay.Draw(OverlayState{5, 100.0, 300.0, chapters, true, false, 100, false});
    MaybeWrite(picture, "no-font");
    EXPECT_EQ(picture.At(40, 373) & 0xFFFFFF, 0xFFB020u);
    EXPECT_GT(BrightPixels(picture, Area{300, 150, 340, 190}), 300);
    // No text: the line above the bar holds the play/pause and speaker symbols only.
    EXPECT_EQ(BrightPixels(picture, Area{60, 336, 500, 358}), 0);
}

TEST(Overlay, RedrawsOnlyWhatChanges) {
    const std::vector<double> chapters = Chapters();
    Overlay overlay;
    OverlayState state{0, 10.0, 300.0, chapters, false, false, 100, false};
    const Surface first = overlay.Draw(state);
    state.seconds = 10.01;  // same second, same knob pixel
    EXPECT_EQ(std::vector<uint32_t>(first.Pixels(), first.Pixels() + 640 * 400),
              std::vector<uint32_t>(overlay.Draw(state).Pixels(),
                                    overlay.Draw(state).Pixels() + 640 * 400));
    state.seconds = 11.0;
    const Surface& later = overlay.Draw(state);
    EXPECT_NE(std::vector<uint32_t>(first.Pixels(), first.Pixels() + 640 * 400),
              std::vector<uint32_t>(later.Pixels(), later.Pixels() + 640 * 400));
}

TEST(Overlay, ClockText) {
    const std::array<std::pair<double, const char*>, 6> cases{{{0.0, "0:00"},
                                                               {59.99, "0:59"},
                                                               {61.0, "1:01"},
                                                               {754.2, "12:34"},
                                                               {3723.0, "1:02:03"},
                                                               {-3.0, "0:00"}}};
    for (const auto& [seconds, text] : cases) EXPECT_EQ(ClockText(seconds), text) << seconds;
}
