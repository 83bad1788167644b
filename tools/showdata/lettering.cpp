/*
 * Builds the text styles used for titles and captions. ChromeTitleFitting reuses ChromeTitleStyle,
 * lowering the size until the title fits.
 */
#include "lettering.h"

TextStyle ChromeTitleStyle(int size) {
    TextStyle s;
    s.face = Face::SansBoldOblique;
    s.size = size;
    s.tracking = size * 0.04f;
    // Sky above the horizon, a sharp dark line, warm ground below: the classic chrome.
    s.fill = Gradient{{0.0f, Hex(0xFFFFFF)},  {0.38f, Hex(0x8CB4F0)}, {0.5f, Hex(0x23305A)},
                      {0.53f, Hex(0x5A3A20)}, {0.75f, Hex(0xE8A050)}, {1.0f, Hex(0xFFF0C0)}};
    s.bevel = 0.8f;
    // Every measure scales with size: at 110 the outline is 6, the glow radius 14, the shadow
    // offset 7 × 10 and its blur 6.
    s.outline = size / 22.0f + 1;
    s.outlineColour = Hex(0x0A0C24);
    s.glowRadius = size / 8 + 1;
    s.glowColour = Hex(0x3050FF);
    s.glowStrength = 0.9f;
    s.shadowX = size / 16 + 1;
    s.shadowY = size / 12 + 1;
    s.shadowBlur = size / 20 + 1;
    s.shadowColour = Hex(0x000000);
    return s;
}

TextStyle NeonStyle(Face face, int size, const Rgb& colour) {
    TextStyle s;
    s.face = face;
    s.size = size;
    s.fill =
        Gradient{{0.0f, Hex(0xFFFFFF)}, {0.6f, Mix(colour, Hex(0xFFFFFF), 0.5f)}, {1.0f, colour}};
    s.bevel = 0.4f;
    s.outline = 0;
    s.glowRadius = size / 10 + 1;
    s.glowColour = colour;
    s.glowStrength = 1.1f;
    return s;
}

TextStyle ChromeTitleFitting(int maxSize, int maxWidth) {
    TextStyle s = ChromeTitleStyle(maxSize);
    // Steps down one size at a time, allowing for the outline on both sides plus two pixels. It
    // stops at size 10 even if the title is still too wide.
    while (s.size > 10) {
        Mask ink = TextMask("KABLOTZ", s.face, s.size, 0, s.tracking);
        if (ink.width + 2 * s.outline + 2 <= maxWidth) break;
        s = ChromeTitleStyle(s.size - 1);
    }
    return s;
}
