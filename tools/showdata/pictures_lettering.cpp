// Greetings and credits lettering: small pictures on black that the parts add or copy over
// their backgrounds.
#include <algorithm>
#include <cmath>

#include "content.h"
#include "lettering.h"

const std::vector<std::string>& GreetingNames() {
    // Invented group names: none of them is a real group, person or product.
    // Short words: a dozen are up at once, and short names overlap less and read at a glance.
    static const std::vector<std::string> names = {
        "Plexo",   "Tarvo",   "Orbiq",   "Snaxby", "Mirel",  "Quadrax", "Velkor",  "Frostik",
        "Glimra",  "Hexavel", "Norrbak", "Ozulon", "Trembo", "Kastra",  "Zefira",  "Moonwak",
        "Blipfel", "Kortix",  "Yarvin",  "Dravix", "Pumaq",  "Solvar",  "Wexbury", "Ixtelm",
    };
    return names;
}

namespace {

// The greetings are added onto the lit wobbler, a dozen and more at once, so their ink must
// only brighten: heavy faces, no outlines or shadows (adding cannot darken), and colours that
// each lean on one or two channels, so two names crossing add up to a third colour instead
// of washing out to white. Six hues far apart on the colour wheel, cycled so neighbours
// differ; a tight glow only, so a crossing name does not fog the one under it.
struct GreetingLook {
    Face face;
    Rgb core;  // the letters' colour
    Rgb top;   // a lighter tint at the top of the letters
};

TextStyle GreetingStyle(int look) {
    static const GreetingLook kLooks[6] = {
        {Face::SansBold, Hex(0x2878FF), Hex(0x80B8FF)},  // blue
        {Face::SansBold, Hex(0xFF2040), Hex(0xFF8090)},  // red
        {Face::SansBold, Hex(0x30E030), Hex(0x90FF90)},  // green
        {Face::SansBold, Hex(0xFFB000), Hex(0xFFE060)},  // amber
        {Face::SansBold, Hex(0xE020F0), Hex(0xF890FF)},  // magenta
        {Face::SansBold, Hex(0x00D8E8), Hex(0x80F8FF)},  // cyan
    };
    const GreetingLook& g = kLooks[look % 6];
    TextStyle s;
    s.face = g.face;
    s.size = 40;
    s.tracking = 0;
    s.fill = Gradient{{0.0f, g.top}, {0.45f, g.core}, {1.0f, g.core * 0.85f}};
    s.bevel = 0.2f;
    s.outline = 0;
    s.glowRadius = 1;
    s.glowColour = g.core * 0.5f;
    s.glowStrength = 0.5f;
    return s;
}

// The largest picture of `text` in `style` whose size stays within the limits.
Canvas FittedText(const std::string& text, TextStyle style, int maxWidth, int maxHeight) {
    for (;;) {
        Canvas c = RenderText(text, style);
        if ((c.Width() <= maxWidth && c.Height() <= maxHeight) || style.size <= 8) return c;
        style.size -= 1;
    }
}

}  // namespace

Canvas GreetingPicture(int index) {
    // Each greeting appears at a random place and grows to full size while a dozen others
    // are up: under half the screen wide keeps them apart enough to read.
    const std::string& name = GreetingNames().at(static_cast<size_t>(index));
    return FittedText(name, GreetingStyle(index), 150, 44);
}

namespace {

// The credits page copies each picture onto its row of 25 pixels (headings at x 1, names
// at x 8) and adds the bronze wobbler over it. The letters keep a safe margin inside the
// screen: each picture carries empty rows above its ink and columns to its left, so the
// ink starts 10 pixels in and the last row's ink ends 7 pixels above the bottom edge.
// Headings are small spaced capitals in amber with a rule running on towards the right
// edge; the names are white-to-ice capitals, widened, so the page reads heading, names,
// heading.
constexpr int kCreditRow = 25;
constexpr int kCreditInkTop = 1;    // empty rows above the ink in each row
constexpr int kCreditNameInk = 13;  // ink height of a name
constexpr int kCreditHeadingInk = 12;
constexpr int kCreditRight = 310;  // screen column the ink stays left of

// `word` placed in a picture of `height` rows, `top` empty rows above it and `left` empty
// columns before it.
Canvas Inset(const Canvas& word, int left, int top, int height) {
    Canvas c(word.Width() + left, height);
    c.Paste(word, left, top);
    return c;
}

Canvas WithRule(const Canvas& word, int width) {
    // The word, then a rule from just after it to `width`, fading out, on the word's
    // baseline third.
    Canvas c(width, word.Height());
    c.Paste(word, 0, 0);
    const int y = word.Height() * 2 / 3;
    const int from = word.Width() + 6;
    for (int x = from; x < width; ++x) {
        float k = 1.0f - 0.75f * static_cast<float>(x - from) / static_cast<float>(width - from);
        c.At(x, y - 1) = Hex(0xFFD070) * k;
        c.At(x, y) = Hex(0xF09020) * k;
        c.At(x, y + 1) = Hex(0x904808) * k;
    }
    return c;
}

// Widened letters (an extended face) so short names span more of the row.
Canvas Widened(const Canvas& c, float factor, int maxWidth) {
    const int w = std::min(maxWidth, static_cast<int>(std::lround(c.Width() * factor)));
    Canvas out(w, c.Height());
    const float step = static_cast<float>(c.Width()) / static_cast<float>(w);
    for (int y = 0; y < c.Height(); ++y)
        for (int x = 0; x < w; ++x) out.At(x, y) = c.Sample((x + 0.5f) * step - 0.5f, y);
    return out;
}

std::string Upper(std::string s) {
    for (char& ch : s)
        if (ch >= 'a' && ch <= 'z') ch = static_cast<char>(ch - 'a' + 'A');
    return s;
}

}  // namespace

Canvas CreditHeading(const std::string& word) {
    // Placed at x 1: 8 empty columns and the text's own empty pixel put the ink at screen
    // column 10.
    TextStyle s;
    s.face = Face::SansBold;
    s.size = 18;
    s.tracking = 4;
    s.fill = Gradient{{0.0f, Hex(0xFFE8A0)}, {0.6f, Hex(0xFFB030)}, {1.0f, Hex(0xE07010)}};
    s.bevel = 0.3f;
    s.shadowBlur = 0;  // no shadow: the text keeps one empty pixel round its ink
    const Canvas ink =
        WithRule(FittedText(Upper(word), s, 200, kCreditHeadingInk + 2), kCreditRight - 10);
    return Inset(ink, 8, kCreditInkTop + 1, kCreditRow);
}

Canvas CreditName(const std::string& name) {
    // Placed at x 8: 9 empty columns and the text's own empty pixel put the ink at screen
    // column 18.
    TextStyle s;
    s.face = Face::SansBold;
    s.size = 22;
    s.tracking = 2;
    s.fill = Gradient{{0.0f, Hex(0xFFFFFF)}, {0.5f, Hex(0xE8F6FF)}, {1.0f, Hex(0x9CCAFF)}};
    s.bevel = 0.4f;
    s.shadowBlur = 0;
    const Canvas ink =
        Widened(FittedText(Upper(name), s, 140, kCreditNameInk + 2), 2.4f, kCreditRight - 18);
    return Inset(ink, 9, kCreditInkTop - 1, kCreditRow);
}
