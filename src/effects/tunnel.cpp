#include "effects/tunnel.h"

#include <cmath>

#include "effects/pixel.h"
#include "effects/scale_table.h"

CTunnel::~CTunnel() {
    Free();
}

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
    TunnelDrawPixels(t, tex, table_.data(), table_.size(), TextureOffset(a * 100.0f),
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
    TunnelDrawWarpedPixels(t, tex, table_.data(), table_.size(), TextureOffset(a * 100.0f),
                           TextureOffset(b * 100.0f), wave);
    target.Unlock();
    texture.Unlock();
}
