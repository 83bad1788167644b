// Greetings and credits lettering: small pictures on black that the parts add or copy over
// their backgrounds.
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

// Six looks the greetings cycle through, so neighbours on screen differ.
TextStyle GreetingStyle(int look) {
    switch (look % 6) {
        case 0: {
            TextStyle s = NeonStyle(Face::SansBoldOblique, 30, Hex(0x40C0FF));
            s.outline = 1.5f;
            s.outlineColour = Hex(0x081040);
            return s;
        }
        case 1: {
            TextStyle s = NeonStyle(Face::SerifBoldItalic, 30, Hex(0xFF5090));
            s.fill = Gradient{{0.0f, Hex(0xFFF0F8)}, {1.0f, Hex(0xFF3080)}};
            return s;
        }
        case 2: {
            TextStyle s;
            s.face = Face::CondensedBold;
            s.size = 32;
            s.fill = Gradient{{0.0f, Hex(0xFFF8C0)}, {0.5f, Hex(0xFFC030)}, {1.0f, Hex(0xC05010)}};
            s.outline = 2;
            s.outlineColour = Hex(0x301000);
            s.glowRadius = 3;
            s.glowColour = Hex(0xFF8020);
            s.glowStrength = 0.7f;
            return s;
        }
        case 3: {
            TextStyle s = NeonStyle(Face::MonoBold, 26, Hex(0x60FF90));
            s.tracking = 2;
            return s;
        }
        case 4: {
            TextStyle s;
            s.face = Face::SansBold;
            s.size = 30;
            s.fill = Gradient{{0.0f, Hex(0xFFFFFF)},
                              {0.45f, Hex(0xA0A8FF)},
                              {0.5f, Hex(0x302060)},
                              {1.0f, Hex(0xC090FF)}};
            s.outline = 1.5f;
            s.outlineColour = Hex(0x100820);
            s.glowRadius = 3;
            s.glowColour = Hex(0x8040FF);
            return s;
        }
        default: {
            TextStyle s = NeonStyle(Face::CondensedBoldOblique, 32, Hex(0xFFE040));
            s.fill = Gradient{{0.0f, Hex(0xFFFFFF)}, {1.0f, Hex(0xFFB000)}};
            s.outline = 1;
            s.outlineColour = Hex(0x402000);
            return s;
        }
    }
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

Canvas CreditHeading(const std::string& word) {
    // Headings sit on rows 25 pixels apart: at most 25 high, glow included.
    TextStyle s = NeonStyle(Face::SansBoldOblique, 22, Hex(0xFF9020));
    s.fill = Gradient{{0.0f, Hex(0xFFFFE0)}, {0.6f, Hex(0xFFC040)}, {1.0f, Hex(0xFF6010)}};
    s.glowRadius = 1;
    s.tracking = 1;
    return FittedText(word, s, 160, 25);
}

Canvas CreditName(const std::string& name) {
    TextStyle s = NeonStyle(Face::SansBold, 22, Hex(0x40C0FF));
    s.fill = Gradient{{0.0f, Hex(0xFFFFFF)}, {0.5f, Hex(0xC0E8FF)}, {1.0f, Hex(0x4080FF)}};
    s.glowRadius = 1;
    s.tracking = 1;
    return FittedText(name, s, 200, 25);
}
