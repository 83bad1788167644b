/*
 * Draws the error panel in pixel units derived from one size, unit, taken from the layer's height:
 * the margin, line spacing, panel width, title and button all scale with it. The message is
 * wrapped with the font and cut to the lines that fit, and the button's area is returned so the
 * caller can hit-test mouse positions against it.
 */
#include "platform/sdl/error_panel.h"

#include <algorithm>
#include <vector>

#include "image/blend.h"
#include "image/text.h"

namespace {

constexpr uint32_t kDim = 0xB4000000;        // over the picture
constexpr uint32_t kPanel = 0xF4202028;      // the panel
constexpr uint32_t kTitle = 0xFFFF7060;      // "Error"
constexpr uint32_t kText = 0xFFF0F0F0;       // the message
constexpr uint32_t kButton = 0xFFFFB020;     // Quit
constexpr uint32_t kButtonLit = 0xFFFFD070;  // Quit under the mouse
constexpr uint32_t kButtonText = 0xFF181818;

}  // namespace

Area DrawErrorPanel(Surface& layer, Font* font, const std::string& message, bool hover) {
    const int width = layer.Width();
    const int height = layer.Height();
    // Every pixel is overwritten first, so the layer needs no clearing between calls.
    std::fill_n(layer.Pixels(), static_cast<size_t>(width) * height, kDim);
    // One unit, the text's size, from the window's height: readable from a small window to a
    // full screen.
    const int unit = std::clamp(height / 26, 11, 30);
    const int margin = unit;
    // At most 32 units wide, narrower when the layer leaves less than that plus a margin on each
    // side.
    const int panelWidth = std::min(width - 2 * margin, 32 * unit);
    const int textWidth = panelWidth - 2 * margin;
    const int line = unit * 3 / 2;
    std::vector<std::string> lines;
    if (font && textWidth > 0) lines = font->Wrap(message, unit, textWidth);
    // As many lines as the window holds; the rest stays on stderr.
    const int fixed = margin + unit * 2 + margin + unit * 2 + margin + margin;
    const int room = std::max(1, (height - 2 * margin - fixed) / line);
    // room is at least 1, so after resizing there is always a last line to take the ellipsis.
    if (static_cast<int>(lines.size()) > room) {
        lines.resize(static_cast<size_t>(room));
        lines.back() += " \u2026";
    }
    const int panelHeight = fixed + static_cast<int>(lines.size()) * line;
    // Centred; when the panel is taller than the layer its top is held at 0.
    const Area panel{(width - panelWidth) / 2, std::max(0, (height - panelHeight) / 2),
                     (width + panelWidth) / 2,
                     std::max(0, (height - panelHeight) / 2) + panelHeight};
    FillRounded(layer, panel, unit / 2, kPanel);

    // At least five units wide, or wider when "Quit" plus a unit on each side needs it.
    const int buttonWidth = std::max(unit * 5, font ? font->Width("Quit", unit) + 2 * unit : 0);
    const Area button{panel.right - margin - buttonWidth, panel.bottom - margin - unit * 2,
                      panel.right - margin, panel.bottom - margin};
    FillRounded(layer, button, unit / 3, hover ? kButtonLit : kButton);
    // Without a font the panel and the button are still drawn and returned, so the button can be
    // clicked.
    if (!font) return button;

    int baseline = panel.top + margin + font->Ascent(unit * 5 / 4);
    font->Draw(layer, panel.left + margin, baseline, "Error", unit * 5 / 4, kTitle);
    baseline += unit * 2;
    for (const std::string& text : lines) {
        font->Draw(layer, panel.left + margin, baseline, text, unit, kText);
        baseline += line;
    }
    const int quitWidth = font->Width("Quit", unit);
    // Centres the word: the baseline sits half the ascent below the button's middle.
    font->Draw(layer, button.left + (button.Width() - quitWidth) / 2,
               button.top + (button.Height() + font->Ascent(unit)) / 2, "Quit", unit, kButtonText);
    return button;
}
