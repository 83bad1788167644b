// The desktop console on SDL's offscreen "dummy" display: its software renderer draws into the
// window's own surface, which the test reads back as the screen.
#include "platform/sdl/sdl_console.h"

#include <SDL.h>
#include <gtest/gtest.h>

#include <cstdio>
#include <ctime>
#include <vector>

namespace {

class SdlConsoleTest : public ::testing::Test {
  protected:
    void SetUp() override {
        SDL_SetHint(SDL_HINT_VIDEODRIVER, "dummy");
        SDL_SetHint(SDL_HINT_RENDER_DRIVER, "software");
        console_.Option("windowed output");
        console_.Open("Kablotz", 320, 200, Format{}, 2);
        console_.SetPresentObserver([this](const Surface& s) { seen_ = s; });
    }
    void TearDown() override { console_.Close(); }

    // The screen's pixel, 0x00RRGGBB.
    uint32_t Screen(int x, int y) {
        SDL_Window* window = SDL_GetWindowFromID(1);
        SDL_Surface* surface = window ? SDL_GetWindowSurface(window) : nullptr;
        if (!surface) return 0xDEADBEEF;
        uint32_t pixel = 0;
        SDL_LockSurface(surface);
        const auto* row = static_cast<const uint8_t*>(surface->pixels) + y * surface->pitch;
        pixel = reinterpret_cast<const uint32_t*>(row)[x];
        SDL_UnlockSurface(surface);
        uint8_t r = 0, g = 0, b = 0;
        SDL_GetRGB(pixel, surface->format, &r, &g, &b);
        return (uint32_t{r} << 16) | (uint32_t{g} << 8) | b;
    }

    SdlConsole console_;
    Surface seen_;
};

void Fill(Surface& s, uint32_t pixel) {
    std::fill_n(s.Pixels(), static_cast<size_t>(s.Width()) * s.Height(), pixel);
}

}  // namespace

TEST_F(SdlConsoleTest, OverlayIsBlendedOverTheScreenButNeverIntoThePicture) {
    Fill(console_.Picture(), 0x0000FF);
    // The overlay: nothing on the left half, half-transparent white on the right.
    Surface overlay(640, 400);
    for (int y = 0; y < 400; ++y)
        for (int x = 320; x < 640; ++x) overlay.At(x, y) = 0x80FFFFFF;
    console_.SetOverlay(&overlay);
    console_.Update();
    EXPECT_GE(console_.WindowScale(), 1);
    // The observers see the show's picture alone.
    ASSERT_EQ(seen_.Width(), 320);
    EXPECT_EQ(seen_.At(300, 100), 0x0000FFu);
    // On the screen: the picture on the left, the overlay over it on the right.
    const int s = console_.WindowScale();
    EXPECT_EQ(Screen(40 * s, 100 * s), 0x0000FFu);
    const uint32_t blended = Screen(280 * s, 100 * s);
    EXPECT_NEAR(static_cast<int>(blended >> 16), 0x80, 3);
    EXPECT_NEAR(static_cast<int>(blended & 0xFF), 0xFF, 3);
    // A band along the bottom alone: over the picture there, the picture above it.
    Surface band(640, 400);
    for (int y = 300; y < 400; ++y)
        for (int x = 0; x < 640; ++x) band.At(x, y) = 0xFFFF0000;
    console_.SetOverlay(&band);
    console_.Update();
    EXPECT_EQ(Screen(100 * s, 190 * s), 0xFF0000u);
    EXPECT_EQ(Screen(100 * s, 140 * s), 0x0000FFu);
    EXPECT_EQ(Screen(100 * s, 10 * s), 0x0000FFu);
    // Removed: the picture alone again.
    console_.SetOverlay(nullptr);
    console_.Update();
    EXPECT_EQ(Screen(280 * s, 100 * s), 0x0000FFu);
}

// What an overlay adds to a frame in processor time (the console sleeps between frames to
// keep the display's rate): printed, and bounded loosely so that a slow way of blending shows.
TEST_F(SdlConsoleTest, OverlayCostsLittlePerFrame) {
    Surface overlay(640, 400);
    Fill(overlay, 0x40FFFFFF);
    auto timeFrames = [&](const Surface* shown) {
        console_.SetOverlay(shown);
        const int frames = 30;
        const std::clock_t start = std::clock();
        for (int i = 0; i < frames; ++i) {
            console_.Picture().At(i, 0) = static_cast<uint32_t>(i);
            console_.Update();
        }
        return 1000.0 * static_cast<double>(std::clock() - start) / CLOCKS_PER_SEC / frames;
    };
    timeFrames(nullptr);  // warm up
    const double without = timeFrames(nullptr);
    const double with = timeFrames(&overlay);
    std::printf("frame %.3f ms without overlay, %.3f ms with (window scale %d)\n", without, with,
                console_.WindowScale());
    EXPECT_LT(with - without, 4.0);
}
