#include "effects/tunnel.h"

#include <cmath>

#include "image/pixel.h"
#include "image/pixel_sse2.h"
#include "image/scale_table.h"

bool CTunnel::Init(int width, int height) {
    Free();
    if (width < 1 || height < 1) return false;
    table_.resize(static_cast<size_t>(width) * height);
    width_ = width;
    height_ = height;
    uint32_t* e = table_.data();
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            const double dx = x - width * 0.5;
            const double dy = y - height * 0.5;
            const double r = std::sqrt(dx * dx + dy * dy);
            // 40.74366543152252 is a hair under 128 / pi: the axes come out as 63, 127 and
            // -63 rather than 64, 128 and -64.
            const uint32_t angle =
                static_cast<uint32_t>(static_cast<int>(std::atan2(dy, dx) * 40.74366543152252)) &
                255;
            // 8000 / r exceeds any int only at the very centre, which is depth 0.
            const uint32_t depth =
                r > 0.0 ? static_cast<uint32_t>(static_cast<int>(8000.0 / r)) & 255 : 0;
            // Brightest just inside radius 12, darkening outwards; radii of 256 and more
            // (targets over 360 x 360) stay fully dark instead of spilling into bit 24.
            int shade =
                r < 12.0 ? 255 - static_cast<int>(21.0 * r) : static_cast<int>(16.0 * std::sqrt(r));
            if (shade > 255) shade = 255;
            *e++ = static_cast<uint32_t>(shade) << 16 | depth << 8 | angle;
        }
    }
    return true;
}

void CTunnel::Free() {
    table_.clear();
    table_.shrink_to_fit();
    width_ = 0;
    height_ = 0;
}

void TunnelDrawPixels(uint32_t* target, const uint32_t* texture, const uint32_t* table,
                      size_t count, int u, int v) {
    const uint32_t uu = static_cast<uint32_t>(u);
    const uint32_t vv = static_cast<uint32_t>(v);
    for (size_t i = 0; i < count; ++i) {
        const uint32_t e = table[i];
        const uint32_t texel = texture[(((e >> 8) + vv) & 255) << 8 | ((e + uu) & 255)];
        target[i] = AddSaturate(target[i], ScalePixel(texel, 255 - static_cast<int>(e >> 16)));
    }
}

void TunnelDrawWarpedPixels(uint32_t* target, const uint32_t* texture, const uint32_t* table,
                            size_t count, int u, int v, const int* wave) {
    // Row 256 - 4w of ScaleTable darkens where the wave pushes the depth forward (w > 0) and
    // is the identity for w <= 0; w = -64 would ask for row 512 and is held at 511.
    int darken[256];
    for (int i = 0; i < 256; ++i) {
        int row = 256 - 4 * wave[i];
        darken[i] = row < 0 ? 0 : row > 511 ? 511 : row;
    }
    const uint32_t uu = static_cast<uint32_t>(u);
    const uint32_t vv = static_cast<uint32_t>(v);
    for (size_t i = 0; i < count; ++i) {
        const uint32_t e = table[i];
        const uint32_t a = e & 255;
        const uint32_t row = ((e >> 8) + vv + static_cast<uint32_t>(wave[a])) & 255;
        const uint32_t texel = texture[row << 8 | ((a + uu) & 255)];
        const uint32_t lit =
            ScalePixel(ScalePixel(texel, 255 - static_cast<int>(e >> 16)), darken[a]);
        target[i] = AddSaturate((target[i] >> 1) & 0x7C7C7C7C, lit);
    }
}

namespace {

// Texture index ((depth + v) & 255) << 8 | ((angle + u) & 255) of four table entries.
inline __m128i TexelIndex4(__m128i e, __m128i depthOffset, __m128i angleOffset) {
    const __m128i byte = _mm_set1_epi32(255);
    const __m128i row = _mm_and_si128(_mm_add_epi32(_mm_srli_epi32(e, 8), depthOffset), byte);
    const __m128i col = _mm_and_si128(_mm_add_epi32(e, angleOffset), byte);
    return _mm_or_si128(_mm_slli_epi32(row, 8), col);
}

inline __m128i Gather4(const uint32_t* texture, __m128i index) {
    alignas(16) uint32_t i[4];
    _mm_store_si128(reinterpret_cast<__m128i*>(i), index);
    return _mm_setr_epi32(static_cast<int>(texture[i[0]]), static_cast<int>(texture[i[1]]),
                          static_cast<int>(texture[i[2]]), static_cast<int>(texture[i[3]]));
}

}  // namespace

void TunnelDrawPixelsFast(uint32_t* target, const uint32_t* texture, const uint32_t* table,
                          size_t count, int u, int v) {
    const __m128i uu = _mm_set1_epi32(u);
    const __m128i vv = _mm_set1_epi32(v);
    const __m128i full = _mm_set1_epi32(255);
    size_t i = 0;
    for (; i + 4 <= count; i += 4) {
        const __m128i e = Load4(table + i);
        const __m128i texel = Gather4(texture, TexelIndex4(e, vv, uu));
        const __m128i lit = ScalePixel4(texel, _mm_sub_epi32(full, _mm_srli_epi32(e, 16)));
        Store4(target + i, AddSaturate4(Load4(target + i), lit));
    }
    TunnelDrawPixels(target + i, texture, table + i, count - i, u, v);
}

void TunnelDrawWarpedPixelsFast(uint32_t* target, const uint32_t* texture, const uint32_t* table,
                                size_t count, int u, int v, const int* wave) {
    // Everything that depends on the angle alone, in one entry per angle a:
    //   bits 0-7   texture column (a + u) & 255
    //   bits 8-15  row offset (v + wave) & 255, added to the depth modulo 256
    //   bits 16-24 the darkening row, as in the plain loop
    uint32_t byAngle[256];
    for (int a = 0; a < 256; ++a) {
        int row = 256 - 4 * wave[a];
        const int darken = row < 0 ? 0 : row > 511 ? 511 : row;
        const uint32_t column = (static_cast<uint32_t>(a) + static_cast<uint32_t>(u)) & 255;
        const uint32_t offset = (static_cast<uint32_t>(v) + static_cast<uint32_t>(wave[a])) & 255;
        byAngle[a] = static_cast<uint32_t>(darken) << 16 | offset << 8 | column;
    }
    const __m128i full = _mm_set1_epi32(255);
    const __m128i rowBits = _mm_set1_epi32(0xFF00);
    const __m128i half = _mm_set1_epi32(0x7C7C7C7C);
    size_t i = 0;
    for (; i + 4 <= count; i += 4) {
        const __m128i e = Load4(table + i);
        alignas(16) uint32_t a[4];
        _mm_store_si128(reinterpret_cast<__m128i*>(a), _mm_and_si128(e, full));
        const __m128i angle =
            _mm_setr_epi32(static_cast<int>(byAngle[a[0]]), static_cast<int>(byAngle[a[1]]),
                           static_cast<int>(byAngle[a[2]]), static_cast<int>(byAngle[a[3]]));
        const __m128i row = _mm_and_si128(
            _mm_add_epi32(_mm_and_si128(e, rowBits), _mm_and_si128(angle, rowBits)), rowBits);
        const __m128i index = _mm_or_si128(row, _mm_and_si128(angle, full));
        const __m128i texel = Gather4(texture, index);
        const __m128i lit = ScalePixelTwice4(texel, _mm_sub_epi32(full, _mm_srli_epi32(e, 16)),
                                             _mm_srli_epi32(angle, 16));
        const __m128i old = _mm_and_si128(_mm_srli_epi32(Load4(target + i), 1), half);
        Store4(target + i, AddSaturate4(old, lit));
    }
    TunnelDrawWarpedPixels(target + i, texture, table + i, count - i, u, v, wave);
}

void TunnelWave(float c, int* wave) {
    const double A = std::sin(2.0 * c);
    const double B = std::cos(1.81 * c);
    const double C = std::sin(1.41 * c);
    const double D = std::cos(1.11 * c);
    const double E = 5.0 * c;
    for (int i = 0; i < 256; ++i) {
        // One turn over 255 steps.
        const double h = i * 0.02463994238109804;
        const double w = 16.0 * (C * std::sin(6.0 * h + E) + D * std::sin(2.0 * h + E) +
                                 A * std::sin(5.0 * h + E) + B * std::sin(4.0 * h + E));
        wave[i] = std::isfinite(w) ? static_cast<int>(w) : 0;
    }
}

namespace {

// trunc(v) for a texture offset that only matters modulo 256: exact for every value an int can
// hold, and well defined for the rest (no float-to-int overflow).
int TextureOffset(float v) {
    if (!std::isfinite(v)) return 0;
    return static_cast<int>(std::fmod(std::trunc(static_cast<double>(v)), 256.0));
}

// Locks target then texture for a draw; false (with nothing left locked) when the draw must
// not happen.
bool LockForDraw(const CTunnel& tunnel, Surface& target, Surface& texture, uint32_t*& t,
                 uint32_t*& tex) {
    if (!tunnel.Table()) return false;
    if (texture.Width() != 256 || texture.Height() != 256) return false;
    if (target.Width() != tunnel.Width() || target.Height() != tunnel.Height()) return false;
    t = target.Lock();
    if (!t) return false;
    tex = texture.Lock();
    if (!tex) {
        target.Unlock();
        return false;
    }
    return true;
}

}  // namespace

void CTunnel::Draw(Surface& target, Surface& texture, float a, float b) {
    uint32_t* t;
    uint32_t* tex;
    if (!LockForDraw(*this, target, texture, t, tex)) return;
    TunnelDrawPixelsFast(t, tex, table_.data(), table_.size(), TextureOffset(a * 100.0f),
                         TextureOffset(b * 100.0f));
    target.Unlock();
    texture.Unlock();
}

void CTunnel::DrawWarped(Surface& target, Surface& texture, float a, float b, float c) {
    uint32_t* t;
    uint32_t* tex;
    if (!LockForDraw(*this, target, texture, t, tex)) return;
    int wave[256];
    TunnelWave(c, wave);
    TunnelDrawWarpedPixelsFast(t, tex, table_.data(), table_.size(), TextureOffset(a * 100.0f),
                               TextureOffset(b * 100.0f), wave);
    target.Unlock();
    texture.Unlock();
}
