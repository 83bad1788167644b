// Title pictures: the loading screen, the title logo and picture, the intro captions and
// the Configuration screen's two pictures.
#include <algorithm>
#include <cmath>

#include "content.h"
#include "lettering.h"
#include "noise.h"
#include "palette.h"

namespace {

// A night horizon: violet haze over a neon grid floor running to the vanishing point.
void PaintNeonGridFloor(Canvas& c, int horizon, const Rgb& line, float spacing) {
    const int w = c.Width(), h = c.Height();
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            Rgb col;
            if (y < horizon) {
                float k = static_cast<float>(y) / horizon;
                col = Mix(Hex(0x02020A), Hex(0x2A0A40), k * k);
            } else {
                float dy = (y - horizon + 0.5f);
                float z = h * 4.0f / dy;                     // depth of this row
                float wx = (x - w * 0.5f) * z / (h * 0.8f);  // world x on the floor
                float fx = std::fabs(std::remainder(wx, spacing));
                float fz = std::fabs(std::remainder(z, spacing));
                float lineW = 0.04f * z;  // lines widen with distance to stay a pixel wide
                float g = std::max(Smoothstep(lineW, 0.0f, fx), Smoothstep(lineW * 2, 0.0f, fz));
                float fade = Clamp01(dy / (h - horizon)) * 0.9f + 0.1f;
                col = Mix(Hex(0x0A0418), line, g * fade);
                col += Hex(0x401050) * (0.5f * Smoothstep(40.0f, 0.0f, dy));  // haze at the horizon
            }
            c.At(x, y) = col;
        }
}

void PaintStars(Canvas& c, int below, int count, uint32_t seed) {
    Random rng(seed);
    for (int i = 0; i < count; ++i) {
        int x = static_cast<int>(rng.Unit() * (c.Width() - 1));
        int y = static_cast<int>(rng.Unit() * (below - 1));
        float b = rng.Range(0.3f, 1.0f);
        c.Add(x, y, Hex(0xC8D8FF), b);
        if (b > 0.9f) {
            c.Add(x + 1, y, Hex(0x6070A0), 0.5f);
            c.Add(x - 1, y, Hex(0x6070A0), 0.5f);
            c.Add(x, y + 1, Hex(0x6070A0), 0.5f);
            c.Add(x, y - 1, Hex(0x6070A0), 0.5f);
        }
    }
}

// A horizontal lens streak centred at (cx, cy), added.
void AddStreak(Canvas& c, float cx, float cy, float length, const Rgb& colour) {
    for (int y = static_cast<int>(cy) - 3; y <= static_cast<int>(cy) + 3; ++y)
        for (int x = 0; x < c.Width(); ++x) {
            float dx = std::fabs(x - cx) / length, dy = std::fabs(y - cy);
            float k = std::exp(-dx * dx * 4) * std::exp(-dy * dy * 0.8f);
            c.Add(x, y, colour, k);
        }
}

}  // namespace

Canvas LoadingPicture() {
    // Shown while the show loads, before the group's intro: no title here, only the neon
    // floor under a starry sky, a segmented bar filling up and the word loading.
    Canvas c(320, 200);
    PaintNeonGridFloor(c, 128, Hex(0xFF3FC0), 4.0f);
    PaintStars(c, 120, 140, 7);
    // The bar: 16 segments in a thin frame, the first eleven lit cyan to pink.
    const int left = 64, top = 92, segments = 16, segmentWidth = 12, height = 10;
    for (int x = left - 3; x <= left + segments * segmentWidth + 2; ++x) {
        c.Add(x, top - 3, Hex(0x40C0FF), 0.7f);
        c.Add(x, top + height + 2, Hex(0x40C0FF), 0.7f);
    }
    for (int y = top - 3; y <= top + height + 2; ++y) {
        c.Add(left - 3, y, Hex(0x40C0FF), 0.7f);
        c.Add(left + segments * segmentWidth + 2, y, Hex(0x40C0FF), 0.7f);
    }
    for (int i = 0; i < segments; ++i) {
        const bool lit = i < 11;
        const Rgb colour = lit ? Mix(Hex(0x40E0FF), Hex(0xFF40C0), i / 10.0f) : Hex(0x201838);
        for (int y = top; y < top + height; ++y)
            for (int x = left + i * segmentWidth; x < left + (i + 1) * segmentWidth - 2; ++x)
                c.At(x, y) = colour * (lit ? 1.0f - 0.25f * (y - top) / height : 1.0f);
    }
    AddStreak(c, 160, 97, 110, Hex(0x6080FF) * 0.35f);
    TextStyle word = NeonStyle(Face::SansBold, 20, Hex(0x40E0FF));
    word.tracking = 8;
    DrawText(c, "LOADING", word, 160, 66);
    TextStyle small = NeonStyle(Face::MonoBold, 10, Hex(0xFF60C0));
    small.tracking = 2;
    DrawText(c, "please wait", small, 160, 122);
    return c;
}

Canvas TitleLogo() {
    // Added over a lit picture: keep black where there is no logo.
    Canvas c(320, 200);
    DrawText(c, "KABLOTZ", ChromeTitleFitting(72, 300), 160, 96);
    AddStreak(c, 160, 127, 110, Hex(0x4060FF) * 0.7f);
    TextStyle sub = NeonStyle(Face::CondensedBold, 12, Hex(0xFF60C0));
    sub.tracking = 4;
    DrawText(c, "A  QUORVEX  PRODUCTION", sub, 160, 146);
    return c;
}

Canvas VindrellePicture() {
    // A valley at sunset: striped sun over three mountain ridges and a still lake. The
    // title part lights it through a moving mask, so it is painted bright and busy.
    const int w = 320, h = 200, horizon = 128;
    Canvas c(w, h);
    Gradient sky{{0.0f, Hex(0x1A1050)},
                 {0.45f, Hex(0x8A2A80)},
                 {0.8f, Hex(0xFF7050)},
                 {1.0f, Hex(0xFFD080)}};
    for (int y = 0; y < horizon; ++y)
        for (int x = 0; x < w; ++x) {
            float wisps = TileFbm(x / 80.0f, y / 20.0f, 64, 4, 0.5f, 301);
            c.At(x, y) = sky.At(static_cast<float>(y) / horizon) +
                         Hex(0xFFA0C0) * (0.25f * Smoothstep(0.1f, 0.6f, wisps) * y / horizon);
        }
    // The sun, cut by horizontal bands that thicken towards its foot.
    const float sunX = 196, sunY = 96, sunR = 40;
    for (int y = 0; y < horizon; ++y)
        for (int x = 0; x < w; ++x) {
            float d = std::sqrt((x - sunX) * (x - sunX) + (y - sunY) * (y - sunY));
            float glow = std::exp(-d / 36.0f) * 0.5f;
            c.At(x, y) += Hex(0xFFB060) * glow;
            if (d < sunR) {
                float gap = (y - (sunY - 16)) / 5.0f;  // bands widen towards the foot
                bool cut = gap > 0 && std::fmod(static_cast<float>(y), 7.0f) < gap;
                if (!cut)
                    c.At(x, y) = Mix(Hex(0xFFF0A0), Hex(0xFF4080), (y - sunY + sunR) / (2 * sunR));
            }
        }
    // Ridges, far to near, darker and more violet each.
    struct Ridge {
        float base, height, scale;
        uint32_t seed;
        Rgb colour;
    };
    const Ridge ridges[] = {{118, 46, 90, 311, Hex(0x70306A)},
                            {124, 34, 60, 312, Hex(0x40204A)},
                            {130, 26, 40, 313, Hex(0x1A1028)}};
    for (const Ridge& r : ridges)
        for (int x = 0; x < w; ++x) {
            float n = TileFbm(x / r.scale, 0.5f, 64, 5, 0.5f, r.seed);
            int top = static_cast<int>(r.base - r.height * (0.5f + 0.6f * n));
            for (int y = std::max(0, top); y < horizon + 6; ++y) {
                float rim = Smoothstep(3.0f, 0.0f, static_cast<float>(y - top));
                c.At(x, y) = r.colour + Hex(0xFF9060) * (0.35f * rim);
            }
        }
    // Lake: the picture above, mirrored with ripples and darkened.
    for (int y = horizon + 6; y < h; ++y) {
        float depth = static_cast<float>(y - horizon) / (h - horizon);
        for (int x = 0; x < w; ++x) {
            float ripple =
                std::sin(y * 1.7f + TileNoise(x / 30.0f, y / 6.0f, 64, 321) * 4.0f) * 3 * depth;
            int sy = 2 * horizon + 6 - y;
            int sx = std::clamp(static_cast<int>(x + ripple), 0, w - 1);
            sy = std::clamp(sy, 0, horizon - 1);
            c.At(x, y) = Mix(c.At(sx, sy) * 0.7f, Hex(0x101838), depth * 0.6f);
        }
    }
    PaintStars(c, 40, 40, 331);
    return c;
}

Canvas IntroGroupName() {
    // Stretched to a 320 × 40 band and added over the polar flower: bright on black.
    Canvas c(256, 32);
    TextStyle s = NeonStyle(Face::SansBold, 30, Hex(0x40A0FF));
    s.tracking = 6;
    s.size = FitTextSize("QUORVEX", s.face, 40, 236, 22, s.tracking);
    s.fill = Gradient{{0.0f, Hex(0xFFFFFF)}, {0.5f, Hex(0xA0E0FF)}, {1.0f, Hex(0x3070FF)}};
    DrawText(c, "QUORVEX", s, 128, 16);
    return c;
}

Canvas IntroPresents() {
    Canvas c(256, 32);
    TextStyle s = NeonStyle(Face::SerifBoldItalic, 26, Hex(0xFF50B0));
    s.tracking = 2;
    s.size = FitTextSize("presents", s.face, 40, 200, 24, s.tracking);
    s.fill = Gradient{{0.0f, Hex(0xFFFFFF)}, {0.5f, Hex(0xFFC0E0)}, {1.0f, Hex(0xFF4090)}};
    DrawText(c, "presents", s, 128, 15);
    return c;
}

Canvas ConfigLogo() {
    // A wide banner above the settings: the title on a night gradient with a neon rule.
    const int w = 368, h = 70;
    Canvas c(w, h);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            float n = TileFbm(x / 40.0f, y / 40.0f, 64, 3, 0.5f, 401);
            c.At(x, y) =
                Mix(Hex(0x06061A), Hex(0x24104A), static_cast<float>(y) / h) * (0.9f + 0.2f * n);
        }
    PaintStars(c, h, 60, 402);
    for (int x = 0; x < w; ++x) {
        float k = std::exp(-std::pow((x - w * 0.5f) / (w * 0.35f), 2.0f));
        c.Add(x, h - 4, Hex(0xFF40C0), k);
        c.Add(x, h - 3, Hex(0xFF40C0), k * 0.5f);
    }
    DrawText(c, "KABLOTZ", ChromeTitleFitting(46, 330), w * 0.5f, 32);
    return c;
}

Canvas ConfigAbout() {
    const int w = 368, h = 308;
    Canvas c(w, h);
    PaintNeonGridFloor(c, 170, Hex(0x40C0FF), 4.0f);
    PaintStars(c, 160, 90, 411);
    DrawText(c, "KABLOTZ", ChromeTitleFitting(58, 330), w * 0.5f, 56);
    TextStyle by = NeonStyle(Face::SerifBoldItalic, 17, Hex(0xFF60C0));
    DrawText(c, "a demo by Quorvex", by, w * 0.5f, 108);
    TextStyle small = NeonStyle(Face::CondensedBold, 12, Hex(0x60E0FF));
    small.glowStrength = 0.6f;
    small.tracking = 1;
    const char* lines[] = {"code  -  krel", "graphics  -  morvane, pixtrel, krel",
                           "music  -  quillo"};
    for (int i = 0; i < 3; ++i) DrawText(c, lines[i], small, w * 0.5f, 212 + 22 * i);
    TextStyle tiny = NeonStyle(Face::Sans, 9, Hex(0x8080A0));
    tiny.glowRadius = 0;
    DrawText(c, "every picture and sound made by our own code", tiny, w * 0.5f, 292);
    return c;
}
