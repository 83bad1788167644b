#include "platform/sdl/error_panel.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "image/text.h"

namespace {

int Bright(const Surface& s, const Area& a) {
    int count = 0;
    for (int y = a.top; y < a.bottom; ++y)
        for (int x = a.left; x < a.right; ++x) count += ((s.At(x, y) >> 8) & 0xFF) > 180 ? 1 : 0;
    return count;
}

}  // namespace

TEST(ErrorPanel, MessageAndQuitButtonFitTheWindow) {
    auto font = Font::Open(DejaVuSansPath());
    ASSERT_TRUE(font) << font.error();
    const std::string message =
        "error loading loading.tga: not at /home/someone/kablotz/data/loading.tga (and no "
        "archive); give the show's data directory with --data-dir DIR";
    for (const auto& [width, height] : {std::pair{320, 200}, {960, 600}, {1920, 1080}}) {
        SCOPED_TRACE(std::to_string(width) + "x" + std::to_string(height));
        Surface layer(width, height);
        const Area button = DrawErrorPanel(layer, font->get(), message, false);
        // The button lies inside the window, with its label on it.
        EXPECT_GE(button.left, 0);
        EXPECT_GE(button.top, 0);
        EXPECT_LE(button.right, width);
        EXPECT_LE(button.bottom, height);
        EXPECT_GT(button.Width(), 40);
        EXPECT_EQ(layer.At(button.left + 4, button.top + button.Height() / 2) & 0xFFFFFF,
                  0xFFB020u);
        // The picture is dimmed, not hidden, around the panel.
        EXPECT_EQ(layer.At(0, 0) >> 24, 0xB4u);
        // The message is there in light text above the button, on several lines.
        EXPECT_GT(Bright(layer, Area{0, 0, width, button.top}), width * height / 400);
        Surface lit(width, height);
        const Area same = DrawErrorPanel(lit, font->get(), message, true);
        EXPECT_EQ(same, button);
        EXPECT_NE(lit.At(button.left + 4, button.top + button.Height() / 2),
                  layer.At(button.left + 4, button.top + button.Height() / 2));
    }
    // Without a font: the panel and the button still.
    Surface layer(640, 400);
    const Area button = DrawErrorPanel(layer, nullptr, message, false);
    EXPECT_GT(button.Width(), 40);
    EXPECT_EQ(layer.At(button.left + 4, button.top + 4) & 0xFFFFFF, 0xFFB020u);
}
