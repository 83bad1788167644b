/*
 * Text is set with FreeType as coverage masks and then composed into styled lettering. SetText
 * lays the glyphs on an oversized scratch mask and records the inked bounds, and TextMask crops to
 * them. RenderText and DrawText pad the crop by StylePad so the glow and shadow have room. Compose
 * then paints the shadow, glow, outline and letter faces in that order, each over the last. Faces
 * are opened on first use into a per-thread cache. FitTextSize re-sets the text at falling sizes
 * until its crop fits.
 */
#include "text.h"

#include <ft2build.h>
#include FT_FREETYPE_H

#include <algorithm>
#include <array>
#include <cmath>
#include <stdexcept>
#include <vector>

namespace {

const char* kFontDir = "/usr/share/fonts/truetype/dejavu/";

// Every enumerator has a case, so the final return is reached only for a value outside the enum.
const char* FontFile(Face face) {
    switch (face) {
        case Face::SansBold:
            return "DejaVuSans-Bold.ttf";
        case Face::SansBoldOblique:
            return "DejaVuSans-BoldOblique.ttf";
        case Face::CondensedBold:
            return "DejaVuSansCondensed-Bold.ttf";
        case Face::CondensedBoldOblique:
            return "DejaVuSansCondensed-BoldOblique.ttf";
        case Face::SerifBold:
            return "DejaVuSerif-Bold.ttf";
        case Face::SerifBoldItalic:
            return "DejaVuSerif-BoldItalic.ttf";
        case Face::MonoBold:
            return "DejaVuSansMono-Bold.ttf";
        case Face::Sans:
            return "DejaVuSans.ttf";
        case Face::ExtraLight:
            return "DejaVuSans-ExtraLight.ttf";
    }
    return "DejaVuSans.ttf";
}

// One FreeType library and its opened faces per thread (FreeType objects are not shared
// between threads).
struct FontCache {
    FT_Library library = nullptr;
    // Slots are indexed by the Face enumerator's value, one per enumerator. A new Face needs both
    // a slot here and a case in FontFile.
    std::array<FT_Face, 9> faces{};

    FontCache() {
        if (FT_Init_FreeType(&library)) throw std::runtime_error("FreeType failed to start");
    }
    ~FontCache() {
        for (FT_Face f : faces)
            if (f) FT_Done_Face(f);
        FT_Done_FreeType(library);
    }
    FT_Face Get(Face face) {
        FT_Face& f = faces[static_cast<size_t>(face)];
        if (!f) {
            std::string path = std::string(kFontDir) + FontFile(face);
            if (FT_New_Face(library, path.c_str(), 0, &f))
                throw std::runtime_error("cannot open font " + path);
        }
        return f;
    }
};

FT_Face GetFace(Face face) {
    // Each thread builds its own library on its first call and frees its faces when the thread
    // ends. A start-up failure throws out of this first call.
    thread_local FontCache cache;
    return cache.Get(face);
}

struct Ink {
    // The bounds start inverted, so the first inked pixel replaces them, and x1 <= x0 afterwards
    // means nothing was inked.
    int x0 = 1 << 30, y0 = 1 << 30, x1 = -(1 << 30), y1 = -(1 << 30);
};

// Sets the text on a large scratch mask with the baseline at a fixed row; returns it with
// the inked bounds.
Mask SetText(const std::string& text, Face face, int pixelSize, float tracking, Ink* ink) {
    FT_Face f = GetFace(face);
    // The size is stored on the shared cached face, so it has to be set again on every call.
    FT_Set_Pixel_Sizes(f, 0, static_cast<FT_UInt>(pixelSize));
    // Plain 7-bit text only: every name in the show is ASCII.
    int margin = pixelSize;
    // Each character gets twice the em plus tracking plus 2 pixels, and there is an em of margin
    // on each side. For "AB" at 32 with no tracking, that is 2 × 66 + 64 = 196. Pixels beyond the
    // mask are dropped by the bounds test below.
    int width = static_cast<int>(text.size()) * (pixelSize * 2 + static_cast<int>(tracking) + 2) +
                2 * margin;
    int height = pixelSize * 3;
    // Two ems above the baseline and one below, for ascenders and descenders.
    int baseline = pixelSize * 2;
    Mask m(width, height);
    float pen = static_cast<float>(margin);
    FT_UInt previous = 0;
    for (unsigned char ch : text) {
        FT_UInt index = FT_Get_Char_Index(f, ch);
        // Kerning and advances come in 26.6 fixed point, hence the division by 64 to get pixels.
        if (previous && index && FT_HAS_KERNING(f)) {
            FT_Vector k;
            FT_Get_Kerning(f, previous, index, FT_KERNING_DEFAULT, &k);
            pen += k.x / 64.0f;
        }
        // A glyph that fails to load is skipped without moving the pen, and `previous` keeps the
        // last loaded glyph.
        if (FT_Load_Glyph(f, index, FT_LOAD_RENDER | FT_LOAD_TARGET_NORMAL)) continue;
        FT_GlyphSlot g = f->glyph;
        int gx = static_cast<int>(std::lround(pen)) + g->bitmap_left;
        // bitmap_top is the bitmap's height above the baseline, so the row is counted down from
        // it.
        int gy = baseline - g->bitmap_top;
        for (unsigned r = 0; r < g->bitmap.rows; ++r)
            for (unsigned c = 0; c < g->bitmap.width; ++c) {
                int x = gx + static_cast<int>(c), y = gy + static_cast<int>(r);
                if (x < 0 || y < 0 || x >= width || y >= height) continue;
                float a = g->bitmap.buffer[r * g->bitmap.pitch + c] / 255.0f;
                if (a <= 0) continue;
                // Coverage adds up but is capped at 1 where glyphs overlap.
                m.At(x, y) = std::min(1.0f, m.At(x, y) + a);
                ink->x0 = std::min(ink->x0, x);
                ink->y0 = std::min(ink->y0, y);
                ink->x1 = std::max(ink->x1, x + 1);
                ink->y1 = std::max(ink->y1, y + 1);
            }
        pen += g->advance.x / 64.0f + tracking;
        previous = index;
    }
    return m;
}

}  // namespace

Mask TextMask(const std::string& text, Face face, int pixelSize, int pad, float tracking) {
    Ink ink;
    Mask big = SetText(text, face, pixelSize, tracking, &ink);
    // Empty or all-blank text still returns a mask with a size: (2·pad + 1) square, which is 1 × 1
    // for pad 0.
    if (ink.x1 <= ink.x0) return Mask(2 * pad + 1, 2 * pad + 1);
    Mask out(ink.x1 - ink.x0 + 2 * pad, ink.y1 - ink.y0 + 2 * pad);
    for (int y = ink.y0; y < ink.y1; ++y)
        for (int x = ink.x0; x < ink.x1; ++x)
            out.At(x - ink.x0 + pad, y - ink.y0 + pad) = big.At(x, y);
    return out;
}

Mask Dilate(const Mask& m, float radius) {
    Mask out(m.width, m.height);
    // Each output pixel takes the strongest neighbour weighted by distance: with radius 2, offsets
    // at distance 1 count fully, distance 2 counts half, and distance 2.5 not at all. The output
    // keeps the input's size, so growth past the border is lost, which is why Compose receives
    // masks already padded.
    int r = static_cast<int>(std::ceil(radius));
    for (int y = 0; y < m.height; ++y)
        for (int x = 0; x < m.width; ++x) {
            float best = 0;
            for (int j = -r; j <= r; ++j)
                for (int i = -r; i <= r; ++i) {
                    // Soft edge: coverage falls off over the last pixel of the radius.
                    float d = std::sqrt(static_cast<float>(i * i + j * j));
                    float w = Clamp01(radius + 0.5f - d);
                    if (w > 0) best = std::max(best, m.Get(x + i, y + j) * w);
                }
            out.At(x, y) = best;
        }
    return out;
}

// Each pass is a horizontal then a vertical box of width 2·radius + 1. Three passes reach 3·radius
// pixels, the figure StylePad allows for.
Mask Blur(const Mask& m, int radius) {
    if (radius <= 0) return m;
    Mask a = m, b(m.width, m.height);
    float k = 1.0f / (2 * radius + 1);
    for (int pass = 0; pass < 3; ++pass) {
        for (int y = 0; y < m.height; ++y)
            for (int x = 0; x < m.width; ++x) {
                float s = 0;
                for (int i = -radius; i <= radius; ++i) s += a.Get(x + i, y);
                b.At(x, y) = s * k;
            }
        for (int y = 0; y < m.height; ++y)
            for (int x = 0; x < m.width; ++x) {
                float s = 0;
                for (int j = -radius; j <= radius; ++j) s += b.Get(x, y + j);
                a.At(x, y) = s * k;
            }
    }
    return a;
}

Mask Padded(const Mask& m, int by) {
    Mask out(m.width + 2 * by, m.height + 2 * by);
    for (int y = 0; y < m.height; ++y)
        for (int x = 0; x < m.width; ++x) out.At(x + by, y + by) = m.At(x, y);
    return out;
}

namespace {

// Colour and coverage layers of styled text, all the size of the padded mask.
struct Layers {
    Mask ink;  // the letters
    int inkTop = 0, inkBottom = 0;
    int pad = 0;
};

int StylePad(const TextStyle& s) {
    // Each blur reaches three times its radius. For example, outline 2, glow 4 and shadow (3, 3)
    // with blur 2 give shadow 3 + 6 = 9 and glow 12, so the pad is 2 + 12 + 1 = 15.
    int shadow = std::max(std::abs(s.shadowX), std::abs(s.shadowY)) + s.shadowBlur * 3;
    return static_cast<int>(std::ceil(s.outline)) + std::max(s.glowRadius * 3, shadow) + 1;
}

// Composes the styled text onto `target` with the padded mask's corner at (ox, oy).
void Compose(Canvas& target, const Mask& ink, const TextStyle& s, int ox, int oy, int inkTop,
             int inkBottom) {
    // The shadow is blurred from the outlined shape, so it also covers the outline.
    Mask outline = s.outline > 0 ? Dilate(ink, s.outline) : ink;
    // With a zero offset there is no shadow at all, whatever shadowStrength is.
    if (s.shadowX || s.shadowY) {
        Mask shadow = Blur(outline, s.shadowBlur);
        for (int y = 0; y < shadow.height; ++y)
            for (int x = 0; x < shadow.width; ++x)
                target.Blend(ox + x + s.shadowX, oy + y + s.shadowY, s.shadowColour,
                             shadow.At(x, y) * s.shadowStrength);
    }
    if (s.glowRadius > 0) {
        // The glow is added, not blended, so it only brightens what lies beneath it.
        Mask glow = Blur(Dilate(ink, s.glowRadius * 0.5f), s.glowRadius);
        for (int y = 0; y < glow.height; ++y)
            for (int x = 0; x < glow.width; ++x)
                target.Add(ox + x, oy + y, s.glowColour, glow.At(x, y) * s.glowStrength);
    }
    if (s.outline > 0)
        for (int y = 0; y < outline.height; ++y)
            for (int x = 0; x < outline.width; ++x)
                target.Blend(ox + x, oy + y, s.outlineColour, outline.At(x, y));
    // Letter faces: gradient from the top of the ink to its bottom, lit from the top left
    // through the slope of a softened copy of the mask.
    Mask soft = Blur(ink, std::max(1, s.size / 24));
    // A span of at least 1 avoids dividing by zero for a mask one row high.
    float span = std::max(1, inkBottom - inkTop);
    for (int y = 0; y < ink.height; ++y) {
        Rgb base = s.fill.At((y - inkTop) / span);
        for (int x = 0; x < ink.width; ++x) {
            float a = ink.At(x, y);
            if (a <= 0) continue;
            float slope = soft.Get(x - 1, y - 1) - soft.Get(x + 1, y + 1);
            // The face colour is the fill times 1 + 2·bevel·slope. With bevel 0.6 and slope 0.25
            // that is 1.3 × the fill, and a negative slope darkens it.
            Rgb c = base * (1.0f + s.bevel * slope * 2.0f);
            target.Blend(ox + x, oy + y, c, a);
        }
    }
}

}  // namespace

Canvas RenderText(const std::string& text, const TextStyle& style, int pad) {
    int p = StylePad(style);
    Mask ink = Padded(TextMask(text, style.face, style.size, 0, style.tracking), p);
    Canvas out(ink.width + 2 * pad, ink.height + 2 * pad);
    // The padded mask holds the ink between rows p and height − p, which pins the fill gradient to
    // the letters and not to the padding.
    Compose(out, ink, style, pad, pad, p, ink.height - p);
    return out;
}

void DrawText(Canvas& target, const std::string& text, const TextStyle& style, float cx, float cy) {
    int p = StylePad(style);
    Mask ink = Padded(TextMask(text, style.face, style.size, 0, style.tracking), p);
    // Padding is equal on every side, so centring the padded mask also centres the ink box.
    int ox = static_cast<int>(std::lround(cx - ink.width * 0.5f));
    int oy = static_cast<int>(std::lround(cy - ink.height * 0.5f));
    Compose(target, ink, style, ox, oy, p, ink.height - p);
}

int FitTextSize(const std::string& text, Face face, int maxSize, int maxWidth, int maxHeight,
                float tracking) {
    // Sizes are tried downward from maxSize, setting the text again at each one, and only the
    // plain ink is measured, not the style's padding. Sizes below 7 are never tested: 6 is
    // returned even if it does not fit.
    for (int size = maxSize; size > 6; --size) {
        Mask m = TextMask(text, face, size, 0, tracking);
        if (m.width <= maxWidth && m.height <= maxHeight) return size;
    }
    return 6;
}
