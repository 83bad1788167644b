/*
 * Builds lookup tables from a texture, two displacement maps and optional bump and light images,
 * then redraws a target from them each frame. Init loads and size-checks each picture. It turns
 * the map blue channels into signed offsets and the bump image into wrapped forward differences.
 * The texture is stored last, so a failed Init leaves HasTexture false. Each draw computes a
 * WobDrift from the time, locks the surfaces and runs a Fast loop. That loop computes texel
 * indices sixteen pixels at a time in SSE2 bytes and finishes each row with the scalar formula of
 * the plain loops.
 */
#include "effects/texwob.h"

#include <cmath>
#include <cstring>
#include <string>

#include "archive/data_source.h"
#include "image/pixel.h"
#include "image/pixel_sse2.h"
#include "image/targa.h"

namespace {

// Truncates toward zero, so -2.7 gives -2; NaN and infinities give 0 instead of an undefined
// float-to-int conversion.
int Trunc(double v) {
    return std::isfinite(v) ? static_cast<int>(v) : 0;
}

// A picture of exactly width x height.
Result<std::unique_ptr<Surface>> Picture(DataSource& data, const char* name, int width,
                                         int height) {
    if (!name) return Fail("no picture named");
    auto image = LoadTarga(data, name);
    if (!image) return Fail(CannotLoad(name, image.error()));
    // The expected size goes into the message as text, for example "256x256".
    if ((*image)->Width() != width || (*image)->Height() != height)
        return Fail(
            PictureSizeError(name, **image, std::to_string(width) + "x" + std::to_string(height)));
    return image;
}

// Offsets -128..127 from the blue channel of a 256 x 256 map image.
Result<void> LoadMap(DataSource& data, const char* name, std::vector<int8_t>& x,
                     std::vector<int8_t>& y) {
    auto image = Picture(data, name, 256, 256);
    if (!image) return image.failure();
    x.resize(65536);
    const uint32_t* p = (*image)->Pixels();
    // Only the low byte is read; 0 becomes -128, 128 becomes 0 and 255 becomes 127.
    for (size_t i = 0; i < 65536; ++i) x[i] = static_cast<int8_t>((p[i] & 0xFF) - 128);
    // The y table is a copy of the x table, so both axes move by the same offset.
    y = x;
    return {};
}

}  // namespace

// Each drift is a sum of sinusoids truncated to int; at t = 0 this gives g1 = 92, g2 = 31, g3 =
// 42, g4 = 78, l1 = 118 and l2 = 60.
WobDrift ComputeWobDrift(float t) {
    const double d = t;
    WobDrift w;
    w.g1 = Trunc(36 * std::cos(1.04 * d) + 50 * std::sin(0.84 * d) + 56 * std::cos(0.24 * d));
    w.g2 = Trunc(31 * std::cos(0.51 * d) + 36 * std::sin(0.62 * d) + 40 * std::sin(0.91 * d));
    w.g3 = Trunc(31 * std::sin(0.72 * d) + 64 * std::sin(0.44 * d) + 42 * std::cos(0.24 * d));
    w.g4 = Trunc(41 * (std::cos(0.21 * d) + std::sin(0.33 * d)) + 37 * std::cos(0.9 * d));
    w.l1 = Trunc(22 * std::cos(0.91 * d) + 34 * std::sin(1.04 * d)) + 96;
    w.l2 = Trunc(27 * std::sin(0.71 * d) + 32 * std::cos(1.11 * d)) + 28;
    return w;
}

// Leaves every table empty and both surfaces null, so HasTexture and CanDrawLit both report false.
void CTexWob::Free() {
    mapAx_ = {};
    mapAy_ = {};
    mapBx_ = {};
    mapBy_ = {};
    bumpX_ = {};
    bumpY_ = {};
    texture_.reset();
    light_.reset();
}

Result<void> CTexWob::Init(DataSource& data, const char* texture, const char* bump,
                           const char* mapA, const char* mapB, const char* light) {
    // Re-initialising starts from an empty object, so no table from an earlier Init survives a
    // failure.
    Free();
    // Every draw addresses the texture as 256 x 256 and the light map as 512 x 256, so other
    // sizes are refused here rather than read out of bounds later.
    auto loaded = Picture(data, texture, 256, 256);
    if (!loaded) return loaded.failure();
    // The texture is held locally until 134 so that texture_ stays null while any later load can
    // still fail.
    std::unique_ptr<Surface> tex = std::move(*loaded);
    Result<void> maps = LoadMap(data, mapA, mapAx_, mapAy_);
    // Map B is only tried when map A loaded, so the first failure is the one reported.
    if (maps) maps = LoadMap(data, mapB, mapBx_, mapBy_);
    if (!maps) {
        Free();
        return maps;
    }
    if (bump) {
        // The bump image must match the texture, 256 x 256, because the lit loops index the bump
        // tables with the texel index T.
        auto bumpImage = Picture(data, bump, tex->Width(), tex->Height());
        if (!bumpImage) {
            Free();
            return bumpImage.failure();
        }
        const Surface* image = bumpImage->get();
        const int w = image->Width();
        const int h = image->Height();
        bumpX_.resize(static_cast<size_t>(w) * h);
        bumpY_.resize(static_cast<size_t>(w) * h);
        // The differences are forward and wrap: the last column compares with column 0 and the
        // last row with row 0.
        for (int r = 0; r < h; ++r) {
            for (int c = 0; c < w; ++c) {
                const int b = image->At(c, r) & 0xFF;
                const size_t i = static_cast<size_t>(r) * w + c;
                // Differences modulo 256, read back as signed bytes.
                bumpX_[i] = static_cast<int8_t>(((image->At((c + 1) % w, r) & 0xFF) - b) & 0xFF);
                bumpY_[i] = static_cast<int8_t>(((image->At(c, (r + 1) % h) & 0xFF) - b) & 0xFF);
            }
        }
    }
    if (light) {
        auto lightImage = Picture(data, light, 512, 256);
        if (!lightImage) {
            Free();
            return lightImage.failure();
        }
        light_ = std::move(*lightImage);
    }
    // Storing the texture is the last step, and only a fully successful Init reaches it.
    texture_ = std::move(tex);
    return {};
}

// Row parts of the map indices depend only on i, so they are computed once per row; each pixel
// then reads both maps and adds their offsets to (j, i).
void TexWobDrawPixels(uint32_t* target, int width, int height, const uint32_t* texture,
                      const int8_t* mapAx, const int8_t* mapAy, const int8_t* mapBx,
                      const int8_t* mapBy, const WobDrift& drift) {
    for (int i = 0; i < height; ++i) {
        const uint32_t rowA = static_cast<uint32_t>(i + drift.g2) & 255;
        const uint32_t rowB = static_cast<uint32_t>(i + drift.g4) & 255;
        for (int j = 0; j < width; ++j) {
            const uint32_t a = rowA << 8 | (static_cast<uint32_t>(j + drift.g1) & 255);
            const uint32_t b = rowB << 8 | (static_cast<uint32_t>(j + drift.g3) & 255);
            // Negative sums wrap when cast to unsigned, and AND 255 keeps them modulo 256: j = 3
            // with offsets -128 and -10 gives 121.
            const uint32_t ty = static_cast<uint32_t>(i + mapAy[a] + mapBy[b]) & 255;
            const uint32_t tx = static_cast<uint32_t>(j + mapAx[a] + mapBx[b]) & 255;
            *target++ = texture[ty << 8 | tx];
        }
    }
}

void TexWobDrawLitPixels(uint32_t* target, int width, int height, const uint32_t* texture,
                         const uint32_t* light, const int8_t* mapAx, const int8_t* mapAy,
                         const int8_t* mapBx, const int8_t* mapBy, const int8_t* bumpX,
                         const int8_t* bumpY, const WobDrift& drift) {
    for (int i = 0; i < height; ++i) {
        const uint32_t rowA = static_cast<uint32_t>(i + drift.g2) & 255;
        const uint32_t rowB = static_cast<uint32_t>(i + drift.g4) & 255;
        for (int j = 0; j < width; ++j) {
            const uint32_t a = rowA << 8 | (static_cast<uint32_t>(j + drift.g1) & 255);
            const uint32_t b = rowB << 8 | (static_cast<uint32_t>(j + drift.g3) & 255);
            const uint32_t ty = static_cast<uint32_t>(i + mapAy[a] + mapBy[b]) & 255;
            const uint32_t tx = static_cast<uint32_t>(j + mapAx[a] + mapBx[b]) & 255;
            const uint32_t T = ty << 8 | tx;
            // The bump gradient at the distorted texel shifts the scrolling light map; a
            // gradient of -1 moves the lookup one column left.
            const uint32_t ly = static_cast<uint32_t>(bumpY[T] + i + drift.l2) & 255;
            // The light map is 512 wide, so x wraps with 511 and rows are 512 apart, hence the
            // shift by 9 below.
            const uint32_t lx = static_cast<uint32_t>(bumpX[T] + j + drift.l1) & 511;
            *target++ = AddSaturate(texture[T], light[ly << 9 | lx]);
        }
    }
}

namespace {

// Sixteen map offsets from row `row` of a 256 x 256 map, columns start, start + 1, ... with
// the wrap from 255 to 0.
inline __m128i MapRow16(const int8_t* map, uint32_t row, uint32_t start) {
    // Map rows are 256 bytes apart.
    const int8_t* r = map + (row << 8);
    // A start up to 240 keeps all sixteen bytes, start .. start + 15, inside the row.
    if (start <= 240) return _mm_loadu_si128(reinterpret_cast<const __m128i*>(r + start));
    // The row's last sixteen bytes and its first sixteen side by side, read from where the run
    // starts. No call here: around one, the compiled WebAssembly keeps every value of the pixel
    // loop on the stack.
    alignas(16) int8_t ends[32];
    _mm_store_si128(reinterpret_cast<__m128i*>(ends),
                    _mm_loadu_si128(reinterpret_cast<const __m128i*>(r + 240)));
    _mm_store_si128(reinterpret_cast<__m128i*>(ends + 16),
                    _mm_loadu_si128(reinterpret_cast<const __m128i*>(r)));
    // For start 250 this reads from ends offset 10: row bytes 250..255, then 0..9.
    return _mm_loadu_si128(reinterpret_cast<const __m128i*>(ends + (start - 240)));
}

struct WobMaps {
    const int8_t *ax, *ay, *bx, *by;
};

// Texel indices ty << 8 | tx of the sixteen pixels j .. j + 15 of row i. The sums are only
// needed modulo 256, so they are done in bytes.
inline void TexelIndices16(uint16_t* out, int i, int j, uint32_t rowA, uint32_t rowB,
                           const WobMaps& m, const WobDrift& drift) {
    // The column sample points wrap exactly as in the scalar loop; the lanes after them come from
    // MapRow16's wrap.
    const uint32_t colA = static_cast<uint32_t>(j + drift.g1) & 255;
    const uint32_t colB = static_cast<uint32_t>(j + drift.g3) & 255;
    const __m128i ay = MapRow16(m.ay, rowA, colA);
    const __m128i by = MapRow16(m.by, rowB, colB);
    const __m128i ax = MapRow16(m.ax, rowA, colA);
    const __m128i bx = MapRow16(m.bx, rowB, colB);
    // Column j + n for each lane n, reduced modulo 256 by the byte add.
    const __m128i columns =
        _mm_add_epi8(_mm_set1_epi8(static_cast<char>(j)),
                     _mm_setr_epi8(0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15));
    // Casting i to char and adding bytes wraps modulo 256, matching AND 255 in the scalar loops.
    const __m128i ty = _mm_add_epi8(_mm_set1_epi8(static_cast<char>(i)), _mm_add_epi8(ay, by));
    const __m128i tx = _mm_add_epi8(columns, _mm_add_epi8(ax, bx));
    // Interleaving tx and ty bytes gives little-endian 16-bit values ty << 8 | tx for pixels 0..7.
    _mm_store_si128(reinterpret_cast<__m128i*>(out), _mm_unpacklo_epi8(tx, ty));
    _mm_store_si128(reinterpret_cast<__m128i*>(out + 8), _mm_unpackhi_epi8(tx, ty));
}

// The texel index of one pixel, as in the plain loops.
inline uint32_t TexelIndex(int i, int j, uint32_t rowA, uint32_t rowB, const WobMaps& m,
                           const WobDrift& drift) {
    const uint32_t a = rowA << 8 | (static_cast<uint32_t>(j + drift.g1) & 255);
    const uint32_t b = rowB << 8 | (static_cast<uint32_t>(j + drift.g3) & 255);
    const uint32_t ty = static_cast<uint32_t>(i + m.ay[a] + m.by[b]) & 255;
    const uint32_t tx = static_cast<uint32_t>(j + m.ax[a] + m.bx[b]) & 255;
    return ty << 8 | tx;
}

}  // namespace

// Each row is done in blocks of sixteen pixels, then a scalar tail, so any width works.
void TexWobDrawPixelsFast(uint32_t* target, int width, int height, const uint32_t* texture,
                          const int8_t* mapAx, const int8_t* mapAy, const int8_t* mapBx,
                          const int8_t* mapBy, const WobDrift& drift) {
    const WobMaps maps{mapAx, mapAy, mapBx, mapBy};
    // Aligned because TexelIndices16 writes it with _mm_store_si128.
    alignas(16) uint16_t index[16];
    for (int i = 0; i < height; ++i) {
        const uint32_t rowA = static_cast<uint32_t>(i + drift.g2) & 255;
        const uint32_t rowB = static_cast<uint32_t>(i + drift.g4) & 255;
        int j = 0;
        for (; j + 16 <= width; j += 16) {
            TexelIndices16(index, i, j, rowA, rowB, maps, drift);
            for (int n = 0; n < 16; ++n) target[n] = texture[index[n]];
            target += 16;
        }
        // The remainder when width is not a multiple of sixteen; width 100 gives six blocks and
        // four scalar pixels.
        for (; j < width; ++j) *target++ = texture[TexelIndex(i, j, rowA, rowB, maps, drift)];
    }
}

void TexWobDrawLitPixelsFast(uint32_t* target, int width, int height, const uint32_t* texture,
                             const uint32_t* light, const int8_t* mapAx, const int8_t* mapAy,
                             const int8_t* mapBx, const int8_t* mapBy, const int8_t* bumpX,
                             const int8_t* bumpY, const WobDrift& drift) {
    const WobMaps maps{mapAx, mapAy, mapBx, mapBy};
    alignas(16) uint16_t index[16];
    alignas(16) uint32_t texels[16];
    alignas(16) uint32_t lights[16];
    // The light lookup of one pixel, as in the plain loop.
    auto lightAt = [&](uint32_t T, int i, int j) {
        const uint32_t ly = static_cast<uint32_t>(bumpY[T] + i + drift.l2) & 255;
        const uint32_t lx = static_cast<uint32_t>(bumpX[T] + j + drift.l1) & 511;
        return light[ly << 9 | lx];
    };
    for (int i = 0; i < height; ++i) {
        const uint32_t rowA = static_cast<uint32_t>(i + drift.g2) & 255;
        const uint32_t rowB = static_cast<uint32_t>(i + drift.g4) & 255;
        int j = 0;
        for (; j + 16 <= width; j += 16) {
            TexelIndices16(index, i, j, rowA, rowB, maps, drift);
            for (int n = 0; n < 16; ++n) {
                texels[n] = texture[index[n]];
                lights[n] = lightAt(index[n], i, j + n);
            }
            // The saturating add runs on four staged texels and lights at a time.
            for (int n = 0; n < 16; n += 4)
                Store4(target + n, AddSaturate4(Load4(texels + n), Load4(lights + n)));
            target += 16;
        }
        for (; j < width; ++j) {
            const uint32_t T = TexelIndex(i, j, rowA, rowB, maps, drift);
            *target++ = AddSaturate(texture[T], lightAt(T, i, j));
        }
    }
}

// Nothing is drawn before a successful Init; the target is locked before the texture.
void CTexWob::Draw(Surface& target, float t) {
    if (!texture_) return;
    const WobDrift drift = ComputeWobDrift(t);
    uint32_t* out = target.Lock();
    if (!out) return;
    uint32_t* tex = texture_->Lock();
    // If the texture cannot be locked, the already locked target is released, so a skipped draw
    // leaves nothing locked.
    if (!tex) {
        target.Unlock();
        return;
    }
    // Any target size works because every index wraps within the 256 x 256 tables.
    TexWobDrawPixelsFast(out, target.Width(), target.Height(), tex, mapAx_.data(), mapAy_.data(),
                         mapBx_.data(), mapBy_.data(), drift);
    target.Unlock();
    texture_->Unlock();
}

void CTexWob::DrawLit(Surface& target, float t) {
    // Lit drawing needs bump tables and a light map as well as the texture.
    if (!CanDrawLit()) return;
    const WobDrift drift = ComputeWobDrift(t);
    uint32_t* out = target.Lock();
    if (!out) return;
    // The lock order is target, light, then texture; each failure releases only what was locked
    // before it.
    uint32_t* lightPixels = light_->Lock();
    if (!lightPixels) {
        target.Unlock();
        return;
    }
    uint32_t* tex = texture_->Lock();
    if (!tex) {
        target.Unlock();
        light_->Unlock();
        return;
    }
    TexWobDrawLitPixelsFast(out, target.Width(), target.Height(), tex, lightPixels, mapAx_.data(),
                            mapAy_.data(), mapBx_.data(), mapBy_.data(), bumpX_.data(),
                            bumpY_.data(), drift);
    target.Unlock();
    texture_->Unlock();
    light_->Unlock();
}
