/*
 * Builds everything on integer hashing of lattice coordinates, so results depend only on the
 * inputs and the seed. TileNoise blends hashed gradients at a cell's four corners and wraps the
 * corner indices to tile. TileFbm layers it, TileCells places one hashed point per cell, Noise1
 * reads one row of it, and Random is a separate xorshift stream.
 */
#include "noise.h"

#include <cmath>

uint32_t Hash32(uint32_t x) {
    x ^= x >> 16;
    x *= 0x7FEB352Du;
    x ^= x >> 15;
    x *= 0x846CA68Bu;
    x ^= x >> 16;
    return x;
}

uint32_t Hash3(int x, int y, uint32_t seed) {
    return Hash32(static_cast<uint32_t>(x) * 0x9E3779B1u ^ Hash32(static_cast<uint32_t>(y) + seed));
}

float HashUnit(int x, int y, uint32_t seed) {
    // The low 24 bits divided by 2^24 − 1 span 0 to 1 inclusive.
    return static_cast<float>(Hash3(x, y, seed) & 0xFFFFFF) / 16777215.0f;
}

namespace {

int Wrap(int v, int period) {
    // Most callers tile over a power of two: a mask gives the same result without a division.
    if ((period & (period - 1)) == 0) return v & (period - 1);
    // % keeps the sign of v, so Wrap(-3, 10) gives -3 and then 7.
    v %= period;
    return v < 0 ? v + period : v;
}

float Fade(float t) {
    // 6t^5 − 15t^4 + 10t^3 runs from 0 to 1 with flat slope and curvature at both ends, so cells
    // join without creases.
    return t * t * t * (t * (t * 6 - 15) + 10);
}

// Gradient at a lattice point: one of 16 evenly spread directions.
float Grad(int ix, int iy, uint32_t seed, float dx, float dy) {
    static const float kDir[16][2] = {
        {1.0f, 0.0f},  {0.924f, 0.383f},   {0.707f, 0.707f},   {0.383f, 0.924f},
        {0.0f, 1.0f},  {-0.383f, 0.924f},  {-0.707f, 0.707f},  {-0.924f, 0.383f},
        {-1.0f, 0.0f}, {-0.924f, -0.383f}, {-0.707f, -0.707f}, {-0.383f, -0.924f},
        {0.0f, -1.0f}, {0.383f, -0.924f},  {0.707f, -0.707f},  {0.924f, -0.383f}};
    const float* g = kDir[Hash3(ix, iy, seed) & 15];
    return g[0] * dx + g[1] * dy;
}

}  // namespace

float TileNoise(float x, float y, int period, uint32_t seed) {
    float fx = std::floor(x), fy = std::floor(y);
    int ix = static_cast<int>(fx), iy = static_cast<int>(fy);
    float dx = x - fx, dy = y - fy;
    // Only the hashed corner indices wrap; dx and dy stay local, so values across a tile edge
    // match the start.
    int x0 = Wrap(ix, period), x1 = Wrap(ix + 1, period);
    int y0 = Wrap(iy, period), y1 = Wrap(iy + 1, period);
    float u = Fade(dx), v = Fade(dy);
    float a = Grad(x0, y0, seed, dx, dy), b = Grad(x1, y0, seed, dx - 1, dy);
    float c = Grad(x0, y1, seed, dx, dy - 1), d = Grad(x1, y1, seed, dx - 1, dy - 1);
    float top = a + (b - a) * u, bottom = c + (d - c) * u;
    return (top + (bottom - top) * v) * 1.41f;
}

float TileFbm(float x, float y, int period, int octaves, float gain, uint32_t seed) {
    float sum = 0, amp = 1, norm = 0;
    for (int o = 0; o < octaves; ++o) {
        // Doubling the period with the frequency keeps each layer tiling. Dividing by norm keeps
        // the range: 3 octaves at gain 0.5 give norm 1.75.
        sum += amp * TileNoise(x, y, period, seed + o * 101u);
        norm += amp;
        amp *= gain;
        x *= 2;
        y *= 2;
        period *= 2;
    }
    return sum / norm;
}

void TileCells(float x, float y, int period, uint32_t seed, float* nearest, float* second) {
    int cx = static_cast<int>(std::floor(x)), cy = static_cast<int>(std::floor(y));
    // 9 exceeds any distance reachable in the 3 × 3 neighbourhood, which is about 2.83 at most.
    float d1 = 9, d2 = 9;
    for (int j = -1; j <= 1; ++j)
        for (int i = -1; i <= 1; ++i) {
            int gx = cx + i, gy = cy + j;
            int wx = Wrap(gx, period), wy = Wrap(gy, period);
            // Jitter is hashed from the wrapped cell but added to the unwrapped one, so distances
            // stay continuous across the tile edge.
            float px = gx + HashUnit(wx, wy, seed), py = gy + HashUnit(wx, wy, seed + 7);
            float d = std::sqrt((px - x) * (px - x) + (py - y) * (py - y));
            if (d < d1) {
                d2 = d1;
                d1 = d;
            } else if (d < d2) {
                d2 = d;
            }
        }
    *nearest = d1;
    *second = d2;
}

float Noise1(float t, uint32_t seed) {
    // Period 2^20 is a power of two, so wrapping is a mask, and it repeats only after 1048576
    // units.
    return TileNoise(t, 0.5f, 1 << 20, seed);
}

uint32_t Random::Next() {
    state_ ^= state_ << 13;
    state_ ^= state_ >> 17;
    state_ ^= state_ << 5;
    return state_;
}

float Random::Unit() {
    return static_cast<float>(Next() & 0xFFFFFF) / 16777215.0f;
}

float Random::Range(float lo, float hi) {
    return lo + (hi - lo) * Unit();
}
