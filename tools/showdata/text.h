// Lettering: text set with FreeType from the DejaVu fonts, then dressed like a year-2000 demo
// title: gradient fill with a bevel, outline, glow and drop shadow.
#pragma once

#include <string>

#include "canvas.h"
#include "palette.h"

enum class Face {
    SansBold,
    SansBoldOblique,
    CondensedBold,
    CondensedBoldOblique,
    SerifBold,
    SerifBoldItalic,
    MonoBold,
    Sans,
    ExtraLight,
};

// Coverage of one line of text at a pixel size (the font's em height), cut to the inked
// pixels and surrounded by `pad` empty pixels. `tracking` adds pixels between letters.
Mask TextMask(const std::string& text, Face face, int pixelSize, int pad, float tracking = 0);

// Mask operations.
Mask Dilate(const Mask& m, float radius);
Mask Blur(const Mask& m, int radius);  // three box passes, close to a Gaussian
// Grows a mask by `by` pixels on every side (room for glows).
Mask Padded(const Mask& m, int by);

struct TextStyle {
    Face face = Face::SansBold;
    int size = 32;                                            // pixel size of the em
    float tracking = 0;                                       // extra pixels between letters
    Gradient fill{{0.0f, pal::kWhite}, {1.0f, pal::kSteel}};  // top to bottom of the ink
    float bevel = 0.6f;  // strength of the top-left light on the letter faces
    float outline = 0;   // outline width in pixels (0: none)
    Rgb outlineColour = pal::kBlack;
    int glowRadius = 0;  // blur radius of the glow (0: none)
    float glowStrength = 1;
    Rgb glowColour = pal::kCyan;
    int shadowX = 0, shadowY = 0;  // drop shadow offset (0, 0: none)
    int shadowBlur = 2;
    float shadowStrength = 0.8f;
    Rgb shadowColour = pal::kBlack;
};

// The styled text alone on black, with room for its glow and shadow; `pad` more pixels on
// every side.
Canvas RenderText(const std::string& text, const TextStyle& style, int pad = 0);
// Draws styled text over a picture with its ink box centred at (cx, cy).
void DrawText(Canvas& target, const std::string& text, const TextStyle& style, float cx, float cy);
// The largest pixel size at most `maxSize` whose plain ink fits in maxWidth × maxHeight.
int FitTextSize(const std::string& text, Face face, int maxSize, int maxWidth, int maxHeight,
                float tracking = 0);
