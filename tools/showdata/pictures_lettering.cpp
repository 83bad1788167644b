// Greetings and credits lettering: small pictures on black that the parts add or copy over
// their backgrounds.
#include <algorithm>
#include <cmath>

#include "content.h"
#include "lettering.h"

const std::vector<std::string>& GreetingNames() {
    // Invented group names: none of them is a real group, person or product.
    static const std::vector<std::string> names = {
        "Plexmund",  "Tarvolin",  "Orbiquel",   "Snaxfjord", "Mirelune",     "Quadrask",
        "Velkator",  "Frostbyle", "Glimmerath", "Hexavell",  "Norrbrak",     "Ozulon",
        "Trembelo",  "Kastrovia", "Zephyrant",  "Moonwrack", "Blipfeld",     "Cortexium",
        "Yarrowind", "Dravilux",  "Pumaquin",   "Solvarde",  "Wexbury Crew", "Ixtelmo",
    };
    return names;
}

namespace {

// The greetings are added onto the lit wobbler, up to 18 at once, so their ink must only
// brighten: heavy faces, no outlines or shadows (adding cannot darken), and colours that
// each lean on one or two channels at moderate strength, so two names crossing add up to a
// third colour instead of washing out to white. Six hues, cycled so neighbours differ.
struct GreetingLook {
    Face face;
    Rgb core;  // the letters' colour
    Rgb top;   // a lighter tint at the top of the letters
};

TextStyle GreetingStyle(int look) {
    static const GreetingLook kLooks[6] = {
        {Face::SansBoldOblique, Hex(0x2890F0), Hex(0x70C8FF)},       // blue
        {Face::SansBold, Hex(0xE02878), Hex(0xFF70B0)},              // rose
        {Face::CondensedBold, Hex(0xE08810), Hex(0xF8C040)},         // amber
        {Face::SansBold, Hex(0x20C050), Hex(0x70F090)},              // green
        {Face::CondensedBoldOblique, Hex(0x8838E8), Hex(0xB880FF)},  // violet
        {Face::SansBoldOblique, Hex(0xC8C018), Hex(0xF0F060)},       // lime yellow
    };
    const GreetingLook& g = kLooks[look % 6];
    TextStyle s;
    s.face = g.face;
    s.size = 34;
    s.tracking = 1;
    s.fill = Gradient{{0.0f, g.top}, {0.55f, g.core}, {1.0f, g.core * 0.8f}};
    s.bevel = 0.25f;
    s.outline = 0;
    s.glowRadius = 3;
    s.glowColour = g.core * 0.7f;
    s.glowStrength = 0.6f;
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
    // are up: at most about half the screen wide keeps them apart enough to read.
    const std::string& name = GreetingNames().at(static_cast<size_t>(index));
    return FittedText(name, GreetingStyle(index), 168, 44);
}

namespace {

// The credits page copies each picture onto its row of 25 pixels (headings at x 1, names
// at x 8) and adds the bronze wobbler over it. Headings are small spaced capitals in amber
// with a rule running on to the right edge; the names are big white-to-ice capitals, as tall
// as the row allows, so the page reads heading, names, heading.
constexpr int kCreditRow = 25;

Canvas WithRule(const Canvas& word, int width) {
    // The word, then a rule from just after it to the right edge, fading out, on the
    // word's baseline third.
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
    TextStyle s;
    s.face = Face::SansBold;
    s.size = 21;
    s.tracking = 5;
    s.fill = Gradient{{0.0f, Hex(0xFFE8A0)}, {0.6f, Hex(0xFFB030)}, {1.0f, Hex(0xE07010)}};
    s.bevel = 0.3f;
    s.glowRadius = 1;
    s.glowColour = Hex(0xA04808);
    s.glowStrength = 0.8f;
    return WithRule(FittedText(Upper(word), s, 220, kCreditRow - 3), 318);
}

Canvas CreditName(const std::string& name) {
    TextStyle s;
    s.face = Face::SansBold;
    s.size = 34;
    s.tracking = 3;
    s.fill = Gradient{{0.0f, Hex(0xFFFFFF)}, {0.5f, Hex(0xD8F0FF)}, {1.0f, Hex(0x58A0F0)}};
    s.bevel = 0.5f;
    s.glowRadius = 1;
    s.glowColour = Hex(0x2060C0);
    s.glowStrength = 0.7f;
    return Widened(FittedText(Upper(name), s, 312 / 2, kCreditRow), 2.0f, 312);
}
