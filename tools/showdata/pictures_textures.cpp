// Textures and maps of the effects. Every 256 × 256 picture tiles: the effects wrap texture
// coordinates with AND 255, so all noise here repeats over the picture's size.
#include <algorithm>
#include <cmath>

#include "content.h"
#include "noise.h"
#include "palette.h"

namespace {

constexpr int kTex = 256;

// Grey picture from a height function 0..1 (bump images: the blue channel is the height).
template <typename F>
Canvas HeightPicture(int w, int h, F height) {
    Canvas c(w, h);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            float v = Clamp01(height(x, y));
            c.At(x, y) = {v, v, v};
        }
    return c;
}

// Displacement map: blue 128 means no offset; `amplitude` is the largest offset in pixels.
Canvas WobbleMap(int period, int octaves, float amplitude, uint32_t seed) {
    Canvas c(kTex, kTex);
    for (int y = 0; y < kTex; ++y)
        for (int x = 0; x < kTex; ++x) {
            float n =
                TileFbm(x * period / 256.0f, y * period / 256.0f, period, octaves, 0.5f, seed);
            int v = std::clamp(128 + static_cast<int>(std::lround(n * amplitude)), 0, 255);
            float g = v / 255.0f;
            c.At(x, y) = {g, g, g};
        }
    return c;
}

// Stone tiles: an irregular cell pattern with grooves between the stones.
float StoneHeight(int x, int y) {
    float d1, d2;
    TileCells(x * 4 / 256.0f, y * 4 / 256.0f, 4, 601, &d1, &d2);
    float edge = Smoothstep(0.0f, 0.14f, d2 - d1);
    float rough = TileFbm(x / 32.0f, y / 32.0f, 8, 4, 0.5f, 602);
    return edge * 0.75f + 0.12f + rough * 0.12f;
}

// Bronze plates: 4 × 4 riveted plates with bevelled edges.
float PlateHeight(int x, int y) {
    int px = x & 63, py = y & 63;
    float edge = std::min({px, py, 63 - px, 63 - py}) / 5.0f;
    float h = 0.25f + 0.45f * Clamp01(edge);
    const int rivet[4][2] = {{7, 7}, {56, 7}, {7, 56}, {56, 56}};
    for (auto& r : rivet) {
        float d =
            std::sqrt(static_cast<float>((px - r[0]) * (px - r[0]) + (py - r[1]) * (py - r[1])));
        if (d < 3.5f) h = std::max(h, 0.7f + 0.3f * std::sqrt(1 - (d / 3.5f) * (d / 3.5f)));
    }
    return h;
}

}  // namespace

Canvas PolarFlowerSource() {
    // Rows are angles around the disc, columns the distance from its centre. The intro adds
    // its captions over the disc's middle band, so the disc stays dim and cool: a night-blue
    // ground with thin violet and cyan rings that ripple with the angle, eight spokes of
    // violet haze, and a dark centre under the captions. Eight black notches in the outer
    // half (black is transparent) cut the disc into petals.
    Canvas c(128, 256);
    for (int y = 0; y < 256; ++y) {
        float a = y / 256.0f * 6.2831853f;
        for (int x = 0; x < 128; ++x) {
            float r = x / 127.0f;
            float wave = 0.06f * std::sin(a * 8) + 0.03f * std::sin(a * 3);
            float ring = std::pow(0.5f + 0.5f * std::cos((r + wave) * 38.0f), 6.0f);
            float spoke = std::pow(0.5f + 0.5f * std::cos(a * 8 + r * 5.0f), 4.0f);
            Rgb ringColour =
                Mix(Hex(0x7A3CFF), Hex(0x3FC8FF), 0.5f + 0.5f * std::sin(a * 2 + r * 4));
            Rgb col = Hex(0x0C0C34) + ringColour * (0.6f * ring) + Hex(0x3A1880) * (0.7f * spoke);
            // Dark towards the centre, where the captions sit, and a soft rim.
            col = col * (Smoothstep(0.08f, 0.55f, r) * (1 - 0.5f * Smoothstep(0.9f, 1.0f, r)));
            float notch = Smoothstep(-0.35f, -0.55f, std::sin(a * 8)) * Smoothstep(0.45f, 0.6f, r);
            c.At(x, y) = col * (1 - notch);
        }
    }
    return c;
}

Canvas CloudsTexture() {
    // Bright billows with deep blue gaps between them: the tunnel adds it over the blue
    // crash, darkened towards the edges of the screen, so the clouds themselves are bright
    // and the gaps dark enough for their rush past to read as speed.
    Canvas c(kTex, kTex);
    for (int y = 0; y < kTex; ++y)
        for (int x = 0; x < kTex; ++x) {
            float n = TileFbm(x / 64.0f, y / 64.0f, 4, 6, 0.55f, 701);
            float fine = TileFbm(x / 16.0f, y / 16.0f, 16, 3, 0.5f, 702);
            float d = Smoothstep(-0.2f, 0.55f, n + 0.12f * fine);
            Rgb col = Mix(Hex(0x060C30), Hex(0x5A70C8), Smoothstep(0.0f, 0.55f, d));
            col = Mix(col, Hex(0xF0F4FF), Smoothstep(0.5f, 1.0f, d));
            c.At(x, y) = col;
        }
    return c;
}

Canvas StoneTilesTexture() {
    // Teal and violet stones, lit from the upper left, with dark grooves: bright enough that
    // the tunnel's walls read rushing past, calm enough under the greetings.
    Canvas c(kTex, kTex);
    for (int y = 0; y < kTex; ++y)
        for (int x = 0; x < kTex; ++x) {
            float h = StoneHeight(x, y);
            float slope = StoneHeight((x + 255) & 255, (y + 255) & 255) - h;
            float tint = TileFbm(x / 64.0f, y / 64.0f, 4, 3, 0.5f, 603);
            Rgb stone = Mix(Hex(0x3C8CA0), Hex(0x8A5AB8), 0.5f + 0.5f * tint);
            c.At(x, y) = stone * (0.12f + 0.72f * h - 0.7f * slope);
        }
    return c;
}

Canvas StoneTilesBump() {
    // The greetings light the stones through this map: only the grooves, softened, so the
    // light stays calm under the names.
    return HeightPicture(kTex, kTex, [](int x, int y) {
        float d1, d2;
        TileCells(x * 4 / 256.0f, y * 4 / 256.0f, 4, 601, &d1, &d2);
        return 0.3f + 0.4f * Smoothstep(0.0f, 0.3f, d2 - d1);
    });
}

Canvas CausticLightMask() {
    // Water light on a pool floor, multiplied over the title picture and the climax's clips:
    // nearly white, so what it lights stays bright and legible, with a network of light
    // lines and soft shadowed patches as accents. Only green matters to the show.
    Canvas c(kTex, kTex);
    for (int y = 0; y < kTex; ++y)
        for (int x = 0; x < kTex; ++x) {
            float d1, d2;
            TileCells(x * 5 / 256.0f, y * 5 / 256.0f, 5, 801, &d1, &d2);
            float net = Smoothstep(0.12f, 0.0f, d2 - d1);
            float patch = Smoothstep(0.1f, 0.7f, TileFbm(x / 64.0f, y / 64.0f, 4, 3, 0.5f, 802));
            float v = Clamp01(0.9f - 0.2f * patch + 0.12f * net);
            c.At(x, y) = {v * 0.85f, v, v * 0.95f};
        }
    return c;
}

Canvas BronzePlatesTexture() {
    Canvas c(kTex, kTex);
    for (int y = 0; y < kTex; ++y)
        for (int x = 0; x < kTex; ++x) {
            float h = PlateHeight(x, y);
            // Brushed grain: noise stretched along x.
            float brush = TileFbm(x / 128.0f, y / 4.0f, 2, 3, 0.6f, 901);
            float tarnish = Smoothstep(0.1f, 0.6f, TileFbm(x / 64.0f, y / 64.0f, 4, 4, 0.5f, 902));
            Rgb metal = Mix(Hex(0x5A3A1C), Hex(0x1E4A40), tarnish * 0.7f);
            // Dark enough that the white names added over it stay readable everywhere.
            c.At(x, y) = metal * (0.22f + 0.42f * h + 0.1f * brush);
        }
    return c;
}

Canvas BronzePlatesBump() {
    return HeightPicture(kTex, kTex, PlateHeight);
}

Canvas ChromeEnvironment() {
    // A sphere map: texel (u, v) is what a mirror with normal (u/128 - 1, v/128 - 1, nz)
    // reflects towards the viewer: blue sky above a bright horizon, warm desert below, a
    // sun high on the left. Rows grow downwards, so v < 128 faces up.
    Canvas c(kTex, kTex);
    Gradient sky{{0.0f, Hex(0xF8FCFF)}, {0.15f, Hex(0x90C0F0)}, {1.0f, Hex(0x10307A)}};
    Gradient ground{{0.0f, Hex(0xFFE0B0)}, {0.15f, Hex(0xD89050)}, {1.0f, Hex(0x6A3A20)}};
    const float sx = -0.45f, sy = 0.6f, sz = 0.66f;  // towards the sun (x right, y up)
    for (int v = 0; v < kTex; ++v)
        for (int u = 0; u < kTex; ++u) {
            float nx = u / 128.0f - 1, ny = -(v / 128.0f - 1);
            float r2 = nx * nx + ny * ny;
            if (r2 > 0.999f) {
                float k = std::sqrt(0.999f / r2);
                nx *= k;
                ny *= k;
                r2 = 0.999f;
            }
            float nz = std::sqrt(1 - r2);
            // Reflect the view ray (0, 0, -1) about the normal.
            float rx = 2 * nz * nx, ry = 2 * nz * ny, rz = 2 * nz * nz - 1;
            Rgb col = ry >= 0 ? sky.At(ry) : ground.At(-ry);
            float ripples = TileNoise(u / 16.0f, v / 16.0f, 16, 1001);
            if (ry < 0) col = col * (0.9f + 0.15f * ripples);
            float sun = rx * sx + ry * sy + rz * sz;
            col += Hex(0xFFF4E0) * (std::pow(std::max(0.0f, sun), 60.0f) * 1.5f);
            c.At(u, v) = col;
        }
    return c;
}

Canvas SlowWobbleMap() {
    return WobbleMap(2, 3, 44, 1101);
}

Canvas FastWobbleMap() {
    return WobbleMap(4, 2, 40, 1102);
}

Canvas SpotLightMap() {
    // 512 × 256, added to lit textures as it scrolls: a few soft coloured spots on black,
    // wrapping in both directions. The greetings and the credits add their lettering over
    // what it lights, so the spots are broad and gentle rather than hot.
    const int w = 512, h = 256;
    struct Spot {
        float x, y, radius;
        Rgb colour;
    };
    const Spot spots[] = {
        {96, 64, 46, Hex(0xFFF0D0)},   {300, 150, 60, Hex(0x60C0FF)}, {440, 40, 38, Hex(0xFF70C0)},
        {200, 220, 40, Hex(0xFFC060)}, {40, 190, 30, Hex(0x80FFC0)},  {360, 100, 26, Hex(0xFFFFFF)},
    };
    Canvas c(w, h);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            Rgb sum;
            for (const Spot& s : spots) {
                float dx = std::fabs(x - s.x), dy = std::fabs(y - s.y);
                dx = std::min(dx, w - dx);
                dy = std::min(dy, h - dy);
                float d2 = (dx * dx + dy * dy) / (s.radius * s.radius);
                sum += s.colour * (0.34f * std::exp(-d2 * 1.4f));
            }
            c.At(x, y) = sum;
        }
    return c;
}
