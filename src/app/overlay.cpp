/*
 * Draws the player's overlay into one transparent 640x400 ARGB picture that the object keeps and
 * returns from Draw. Draw reduces the state to a Shown summary and returns the picture untouched
 * when it matches the last one; otherwise it clears the picture and repaints it in layers: the
 * darkened band with icon, volume, time and part name, then the chapter bar and knob, then the big
 * pause symbol or the key panel. The shape helpers test each pixel against a formula in
 * coordinates scaled to the symbol's square.
 */
#include "app/overlay.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <vector>

#include "image/blend.h"
#include "image/text.h"
#include "show/timeline.h"

namespace {

// 640 by 400 with kOverlayScale 2; every position below is in these overlay pixels.
constexpr int kWidth = 320 * kOverlayScale;
constexpr int kHeight = 200 * kOverlayScale;

// The band along the bottom: a scrim darkening from kBandTop to kBandSolid, then even.
constexpr int kBandTop = 292;
constexpr int kBandSolid = 330;
constexpr uint32_t kBandAlpha = 200;
// The chapter bar, its position knob and the text line above it.
constexpr int kBarLeft = 24;
// The bar spans x 24 to 616, 592 pixels, onto which BarX maps the whole show.
constexpr int kBarRight = kWidth - 24;
constexpr int kBarTop = 370;
constexpr int kBarHeight = 6;
constexpr int kKnobRadius = 8;
// Two columns are cleared at each chapter start: for a start at x, columns x-1 and x.
constexpr int kChapterGap = 2;
constexpr int kTextBaseline = 352;
constexpr int kTextSize = 17;

// Colours are ARGB with the alpha in the top byte: kWhite is opaque, while kTrack, kShadow, kPanel
// and kPauseDisc are partly transparent.
constexpr uint32_t kWhite = 0xFFFFFFFF;
constexpr uint32_t kDim = 0xC8FFFFFF;        // secondary text
constexpr uint32_t kTrack = 0x50FFFFFF;      // the bar after the position
constexpr uint32_t kPlayed = 0xFFFFB020;     // the bar up to the position, the knob
constexpr uint32_t kShadow = 0xA0000000;     // under text on the scrim
constexpr uint32_t kPanel = 0xC8101018;      // the keys' panel
constexpr uint32_t kPauseDisc = 0x8C000000;  // behind the big pause symbol

// Two bars: the pause symbol, `size` high with its top left corner at (x, y).
void PauseBars(Surface& target, int x, int y, int size, uint32_t argb) {
    // Each bar is 3/10 of the size, at least 2 pixels: for size 14 the bars are 4 wide, at x..x+4
    // and x+10..x+14, with a 6-pixel gap.
    const int bar = std::max(2, size * 3 / 10);
    FillRect(target, Area{x, y, x + bar, y + size}, argb);
    FillRect(target, Area{x + size - bar, y, x + size, y + size}, argb);
}

// The play symbol: a triangle pointing right in a `size` square at (x, y).
void PlayTriangle(Surface& target, int x, int y, int size, uint32_t argb) {
    const double s = size;
    FillShape(target, Area{x, y, x + size, y + size}, argb, [&](double px, double py) {
        const double u = (px - x) / s;
        const double v = (py - y) / s;
        // In units of the square, a pixel is inside when it lies right of u = 0.05 and between the
        // lines v = u/2 and v = 1 - u/2, which meet at the tip (1, 0.5) on the right edge.
        return u >= 0.05 && v >= u / 2 && v <= 1 - u / 2;
    });
}

// A loudspeaker in a `size` square at (x, y), with sound waves by volume or a cross when muted.
void Speaker(Surface& target, int x, int y, int size, int volumePercent, bool muted,
             uint32_t argb) {
    const double s = size;
    FillShape(target, Area{x, y, x + size, y + size}, argb, [&](double px, double py) {
        const double u = (px - x) / s;
        const double v = (py - y) / s - 0.5;
        // v is measured from the square's middle, so the bounds are half-heights: the magnet is
        // 0.34 high, and the cone widens by 1.3 per unit of u, to 0.99 high at u = 0.55.
        if (u >= 0.08 && u < 0.3) return std::abs(v) <= 0.17;                     // the magnet
        if (u >= 0.3 && u <= 0.55) return std::abs(v) <= 0.17 + (u - 0.3) * 1.3;  // the cone
        return false;
    });
    const double cx = x + 0.5 * s;
    const double cy = y + 0.5 * s;
    if (muted) {
        FillShape(target, Area{x + size * 6 / 10, y, x + size + 1, y + size}, argb,
                  [&](double px, double py) {
                      const double u = (px - x) / s - 0.8;
                      const double v = (py - y) / s - 0.5;
                      // The cross is centred at u = 0.8: two diagonal strokes where u equals v or
                      // -v within 0.07, clipped to a 0.34 square.
                      return std::abs(u) <= 0.17 && std::abs(v) <= 0.17 &&
                             (std::abs(u - v) < 0.07 || std::abs(u + v) < 0.07);
                  });
        return;
    }
    // 0 or less gives no wave, 1 to 40 one, 41 to 75 two, above 75 three; a muted speaker has
    // returned above with its cross instead.
    const int waves = volumePercent <= 0    ? 0
                      : volumePercent <= 40 ? 1
                      : volumePercent <= 75 ? 2
                                            : 3;
    for (int w = 0; w < waves; ++w) {
        // Each wave is an arc of radius 0.22, 0.38 or 0.54 of the size around the square's centre,
        // 0.09 of the size thick, kept to the right by dx > 0 and |dy| < 1.2 dx; at size 20 the
        // radii are 4.4, 7.6 and 10.8 pixels.
        const double r = s * (0.22 + 0.16 * w);
        FillShape(target, Area{x + size / 2, y, x + size + 2, y + size}, argb,
                  [&](double px, double py) {
                      const double dx = px - cx;
                      const double dy = py - cy;
                      const double d = std::sqrt(dx * dx + dy * dy);
                      return dx > 0 && std::abs(dy) < dx * 1.2 && std::abs(d - r) <= s * 0.045;
                  });
    }
}

// The bar's x of a music time.
double BarX(double seconds, double duration) {
    // A duration of 0 or less puts every time at the bar's left end; otherwise the share is
    // clamped to 0..1, so 30 s of 120 s gives 0.25 and x = 24 + 0.25 * 592 = 172.
    const double share = duration > 0.0 ? std::clamp(seconds / duration, 0.0, 1.0) : 0.0;
    return kBarLeft + share * (kBarRight - kBarLeft);
}

}  // namespace

std::string ClockText(double seconds) {
    // Negative, zero, infinite and NaN seconds all count as 0, and fractions are cut: 65.9 gives
    // "1:05", 3725 gives "1:02:05".
    const long whole = seconds > 0.0 && std::isfinite(seconds) ? static_cast<long>(seconds) : 0;
    std::array<char, 32> text{};
    if (whole >= 3600)
        std::snprintf(text.data(), text.size(), "%ld:%02ld:%02ld", whole / 3600, whole / 60 % 60,
                      whole % 60);
    else
        std::snprintf(text.data(), text.size(), "%ld:%02ld", whole / 60, whole % 60);
    return text.data();
}

// What the picture shows, to tell whether a new state needs drawing at all.
struct Overlay::Shown {
    // Start values Draw never produces, since it clamps second to 0 or more, so the first Draw
    // always paints.
    int part = -2;
    long second = -1;
    long durationSecond = -1;
    int knob = -1;
    // Only the number of chapters is compared, not their times.
    size_t chapters = 0;
    bool paused = false;
    bool muted = false;
    int volumePercent = -1;
    bool help = false;
    bool operator==(const Shown&) const = default;
};

Overlay::Overlay() : Overlay(DejaVuSansPath(true)) {}

Overlay::Overlay(const std::string& fontPath)
    : picture_(kWidth, kHeight), shown_(std::make_unique<Shown>()) {
    if (auto font = Font::Open(fontPath)) font_ = std::move(*font);
}

Overlay::~Overlay() = default;

const Surface& Overlay::Draw(const OverlayState& state) {
    Shown now;
    now.part = state.part;
    now.second = static_cast<long>(std::max(0.0, state.seconds));
    now.durationSecond = static_cast<long>(std::max(0.0, state.duration));
    // The knob is compared in quarter pixels: x 172.3 becomes 689, so within one second the
    // picture is repainted whenever the knob rounds to another quarter pixel.
    now.knob = static_cast<int>(std::lround(BarX(state.seconds, state.duration) * 4));
    now.chapters = state.chapters.size();
    now.paused = state.paused;
    now.muted = state.muted;
    now.volumePercent = state.volumePercent;
    now.help = state.help;
    // Unchanged: the picture still holds this state and is returned without touching a pixel.
    if (now == *shown_) return picture_;
    *shown_ = now;

    // Zero is fully transparent, so only what the steps below draw covers the frames.
    std::fill_n(picture_.Pixels(), static_cast<size_t>(kWidth) * kHeight, 0u);
    DrawBand(state);
    DrawBar(state);
    // The key panel fills the middle, so with help on the big pause symbol is left out; the band
    // still shows the small pause bars.
    if (state.paused && !state.help) DrawPauseSymbol();
    if (state.help) DrawHelp();
    return picture_;
}

void Overlay::DrawBand(const OverlayState& state) {
    for (int y = kBandTop; y < kHeight; ++y) {
        // Alpha ramps over the 38 rows from kBandTop: row 292 gets 0, row 311 gets 200*19/38 =
        // 100, and every row from 330 to the bottom gets 200, as black.
        const uint32_t alpha =
            y >= kBandSolid ? kBandAlpha : kBandAlpha * (y - kBandTop) / (kBandSolid - kBandTop);
        const uint32_t shade = alpha << 24;
        std::fill_n(&picture_.At(0, y), kWidth, shade);
    }
    // Play or pause, the state the show is in.
    const int icon = 16;
    // The icons' top, 338, sits 14 above the text baseline so they line up with the text.
    const int iconTop = kTextBaseline - 14;
    if (state.paused)
        PauseBars(picture_, kBarLeft + 1, iconTop + 1, icon - 2, kWhite);
    else
        PlayTriangle(picture_, kBarLeft, iconTop, icon, kWhite);

    // Volume at the right, left of the time.
    const std::string time = ClockText(state.seconds) + " / " + ClockText(state.duration);
    const int timeWidth = font_ ? font_->Width(time, kTextSize) : 0;
    const std::string volume = state.muted ? "Muted" : std::to_string(state.volumePercent) + "%";
    const int volumeWidth = font_ ? font_->Width(volume, kTextSize - 2) : 0;
    // Laid out right to left from the bar's right end: the time, a 28-pixel gap, the volume text,
    // 6 pixels, then the 20-pixel speaker; without a font both widths and gaps are 0 and the
    // speaker starts at x 596.
    const int volumeRight = kBarRight - timeWidth - (font_ ? 28 : 0);
    const int speakerLeft = volumeRight - volumeWidth - (font_ ? 6 : 0) - 20;
    Speaker(picture_, speakerLeft, iconTop - 2, 20, state.volumePercent, state.muted,
            state.muted ? kDim : kWhite);
    if (!font_) return;
    // Each text is drawn twice, a shadow one pixel right and down first, then the colour over it.
    auto text = [&](int x, const std::string& s, int size, uint32_t colour) {
        font_->Draw(picture_, x + 1, kTextBaseline + 1, s, size, kShadow);
        font_->Draw(picture_, x, kTextBaseline, s, size, colour);
    };
    text(kBarRight - timeWidth, time, kTextSize, kWhite);
    text(volumeRight - volumeWidth, volume, kTextSize - 2, kDim);

    // The part: its number and name, shortened to the room left.
    if (state.part >= 0 && static_cast<size_t>(state.part) < kTimeline.size()) {
        const std::string number =
            std::to_string(state.part + 1) + "/" + std::to_string(kTimeline.size()) + "  ";
        std::string name = kTimeline[static_cast<size_t>(state.part)].name;
        const int left = kBarLeft + icon + 12;
        // The room runs from x 52 to 16 pixels before the speaker, less the width of the "n/N  "
        // prefix; the name loses characters from its end until it fits, and may end empty.
        const int room = speakerLeft - 16 - left - font_->Width(number, kTextSize - 2);
        while (!name.empty() && font_->Width(name, kTextSize) > room) name.pop_back();
        text(left, number, kTextSize - 2, kDim);
        text(left + font_->Width(number, kTextSize - 2), name, kTextSize, kWhite);
    }
}

void Overlay::DrawBar(const OverlayState& state) {
    const double position = BarX(state.seconds, state.duration);
    // The chapters' starts, as bar pixels; a gap before each but the first.
    std::array<int, 64> starts{};
    size_t count = 0;
    for (const double start : state.chapters) {
        if (count == starts.size()) break;
        starts[count++] = static_cast<int>(std::lround(BarX(start, state.duration)));
    }
    // The chapter holding the position is drawn a little taller.
    int currentLeft = kBarLeft;
    int currentRight = kBarRight;
    // Starts are taken in order: the last one at or before the knob becomes the current chapter's
    // left edge, and the first one after it becomes the right edge and ends the loop; with none
    // after, the chapter runs to the bar's end.
    for (size_t i = 0; i < count; ++i) {
        if (starts[i] <= position)
            currentLeft = starts[i];
        else {
            currentRight = starts[i];
            break;
        }
    }
    for (int x = kBarLeft; x < kBarRight; ++x) {
        bool gap = false;
        for (size_t i = 0; i < count; ++i)
            if (starts[i] > kBarLeft && x >= starts[i] - kChapterGap / 2 &&
                x < starts[i] + (kChapterGap + 1) / 2)
                gap = true;
        if (gap) continue;
        const bool current = x >= currentLeft && x < currentRight;
        // The current chapter grows a pixel above and below: rows 369 to 376 instead of 370 to
        // 375.
        const int top = current ? kBarTop - 1 : kBarTop;
        const int bottom = kBarTop + kBarHeight + (current ? 1 : 0);
        // Columns left of the knob's x take the played colour, the rest the track colour, both
        // blended onto the band painted before.
        const uint32_t colour = x < position ? kPlayed : kTrack;
        for (int y = top; y < bottom; ++y) BlendOver(picture_.At(x, y), colour);
    }
    // The knob comes last so it covers the bar, centred on the bar's middle row, y 373.
    FillDisc(picture_, position, kBarTop + kBarHeight / 2.0, kKnobRadius, kPlayed);
}

void Overlay::DrawPauseSymbol() {
    const int cx = kWidth / 2;
    // The disc is centred at (320, 166), above the band that starts at 292; the 36-pixel bars
    // start 18 left of and 20 above that centre.
    const int cy = (kBandTop) / 2 + 20;
    FillDisc(picture_, cx, cy, 44, kPauseDisc);
    PauseBars(picture_, cx - 18, cy - 20, 36, kWhite);
}

void Overlay::DrawHelp() {
    static constexpr std::array<std::array<const char*, 2>, 11> kKeys{{
        {"Space", "Pause / resume"},
        {"\u2190  \u2192", "Back / forward 5 s"},
        {"PgUp  PgDn  or  [  ]", "Previous / next part"},
        {"Home", "Restart"},
        {",  .", "Frame back / forward (paused)"},
        {"F11  or  Alt+Enter", "Full screen"},
        {"F12", "Screenshot"},
        {"M", "Mute"},
        {"+  \u2212", "Volume"},
        {"H  or  ?", "Show / hide these keys"},
        {"Esc", "Quit"},
    }};
    const int size = 15;
    const int line = 20;
    // The height follows the rows: 44 for the title, 20 for each of the 11 rows and 8 below, so
    // the panel spans y 20 to 292, where the band begins.
    const Area panel{70, 20, kWidth - 70, 20 + 44 + line * static_cast<int>(kKeys.size()) + 8};
    FillRounded(picture_, panel, 10, kPanel);
    if (!font_) return;
    // Keys are right-aligned on x 280 and actions start 18 pixels after it; the first row's
    // baseline is 30 below the title's and each next row 20 lower.
    const int keysRight = panel.left + 210;
    font_->Draw(picture_, panel.left + 20, panel.top + 30, "Keys", 18, kWhite);
    int baseline = panel.top + 30 + 30;
    for (const auto& [keys, action] : kKeys) {
        font_->Draw(picture_, keysRight - font_->Width(keys, size), baseline, keys, size, kPlayed);
        font_->Draw(picture_, keysRight + 18, baseline, action, size, kWhite);
        baseline += line;
    }
}
