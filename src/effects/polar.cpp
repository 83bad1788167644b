#include "effects/polar.h"

#include <emmintrin.h>

#include <algorithm>
#include <cmath>

#include "image/scale_table.h"

int32_t g_polarRadius[kPolarDiscSize * kPolarDiscSize];
int32_t g_polarAngle[kPolarDiscSize * kPolarDiscSize];
int32_t g_polarFade[kPolarDiscSize * kPolarDiscSize];

namespace {

constexpr int kTextureWidth = 128;   // radii
constexpr int kTextureHeight = 256;  // angles
constexpr int kDiscLeft = 60;
constexpr int kDiscTop = 0;

// The waves that shape the disc's outline: amplitude, frequency of the swelling over time,
// speed at which the lobes travel round, number of lobes.
struct Wave {
    float amp, timeFreq, phaseSpeed, lobes;
};
constexpr Wave kW1{15.0f, 1.261f, 0.12f, 1.0f};
constexpr Wave kW2{8.0f, 1.14f, -0.91f, 4.0f};
constexpr Wave kW3{5.0f, 1.72f, 1.45f, 6.0f};
constexpr float kBaseLength = 40.0f;

// The three tables in one entry per pixel for the fast mapping: radius | angle << 8 |
// level << 16, -1 outside the disc.
int32_t g_polarPacked[kPolarDiscSize * kPolarDiscSize];

bool g_tablesReady = false;

const Wave* const kWaves[3] = {&kW2, &kW1, &kW3};  // summed in this order

// sin and cos of lobes * y * 2 pi / 256 for every wave and row, in extended precision, built
// at start-up; a frame's row phase is then added with the angle-sum identity instead of 768
// calls to the (slow) extended-precision sine per frame.
struct RowTables {
    long double sin[3][kTextureHeight];
    long double cos[3][kTextureHeight];
    RowTables() {
        const long double turn = 0.02454369260617026;  // 2 pi / 256
        for (int w = 0; w < 3; ++w) {
            for (int y = 0; y < kTextureHeight; ++y) {
                const long double angle =
                    kWaves[w]->lobes * static_cast<long double>(float(y)) * turn;
                sin[w][y] = std::sin(angle);
                cos[w][y] = std::cos(angle);
            }
        }
    }
};
const RowTables g_row;

// The time-dependent factors of one wave: the travelling phase t * phaseSpeed and the
// swelling amp * (sin(t * timeFreq) + 1).
struct WaveFrame {
    long double sinPhase, cosPhase, scale;
};

WaveFrame FrameOf(const Wave& w, float t) {
    const long double phase = static_cast<long double>(t) * w.phaseSpeed;
    return {std::sin(phase), std::cos(phase),
            w.amp * (std::sin(static_cast<long double>(t) * w.timeFreq) + 1)};
}

// amp * (sin(lobes * y * 2 pi / 256 + t * phaseSpeed) + 1) * (sin(t * timeFreq) + 1)
long double WaveTerm(int w, const WaveFrame& f, int y) {
    const long double s = g_row.sin[w][y] * f.cosPhase + g_row.cos[w][y] * f.sinPhase;
    return (s + 1) * f.scale;
}

int RowLength(const WaveFrame* frames, int y) {
    const long double sum = WaveTerm(0, frames[0], y) + WaveTerm(1, frames[1], y) +
                            WaveTerm(2, frames[2], y) + kBaseLength;
    return std::isfinite(sum) ? static_cast<int>(sum) : 0;
}

void FrameWaves(float t, WaveFrame* frames) {
    for (int w = 0; w < 3; ++w) frames[w] = FrameOf(*kWaves[w], t);
}

void FillTables(int textureWidth, int textureHeight) {
    const long double pi = 3.14159265358979323846L;
    for (int r = 0; r < kPolarDiscSize; ++r) {
        for (int q = 0; q < kPolarDiscSize; ++q) {
            const int i = r * kPolarDiscSize + q;
            const long double X = r - 95.5L;
            const long double Y = q - 95.5L;
            const long double d = std::sqrt(X * X + Y * Y);
            if (d >= 96) {
                g_polarRadius[i] = -1;
                g_polarAngle[i] = -1;
                continue;
            }
            g_polarRadius[i] = static_cast<int32_t>(d * textureWidth * (1.0L / 96));
            g_polarAngle[i] =
                static_cast<int32_t>((std::atan2(Y, X) + pi) * textureHeight * (1.0L / (2 * pi)));
            int level = static_cast<int>(d * 256 * (1.0L / 64));
            if (level > 255) level = 255;
            g_polarFade[i] = 0xFF00 - level * 256;
        }
    }
}

void PackTables() {
    for (int i = 0; i < kPolarDiscSize * kPolarDiscSize; ++i) {
        g_polarPacked[i] = g_polarRadius[i] == -1 ? -1
                                                  : g_polarRadius[i] | g_polarAngle[i] << 8 |
                                                        (0xFF00 - g_polarFade[i]) << 8;
    }
}

}  // namespace

void InitPolarTables() {
    FillTables(kTextureWidth, kTextureHeight);
    PackTables();
    g_tablesReady = true;
}

int PolarRowLength(int y, float t) {
    if (y < 0 || y >= kTextureHeight) return 0;
    WaveFrame frames[3];
    FrameWaves(t, frames);
    return RowLength(frames, y);
}

bool BuildPolarTexture(Surface& texture, Surface& image, float t) {
    if (texture.Width() != kTextureWidth || texture.Height() != kTextureHeight) return false;
    if (image.Width() < kTextureWidth || image.Height() < kTextureHeight) return false;
    uint32_t* tex = texture.Lock();
    if (!tex) return false;
    const uint32_t* src = image.Lock();
    if (!src) {
        texture.Unlock();
        return false;
    }
    // Columns a row does not reach must read as transparent.
    texture.Clear();
    const int stride = image.Width();
    WaveFrame frames[3];
    FrameWaves(t, frames);
    for (int y = 0; y < kTextureHeight; ++y) {
        const int length = RowLength(frames, y);
        if (length <= 0) continue;
        const int count = length >= kTextureWidth ? kTextureWidth : length;
        // The whole source row fits into `length` pixels; a row longer than the texture is
        // cut off at its edge.
        const float step = static_cast<float>(127.0 / length);
        const uint32_t* srow = src + static_cast<size_t>(y) * stride;
        uint32_t* trow = tex + y * kTextureWidth;
        float s = 0.0f;
        for (int n = 0; n < count; ++n, s += step) {
            int column = static_cast<int>(s);
            if (column > kTextureWidth - 1) column = kTextureWidth - 1;
            trow[n] = srow[column];
        }
    }
    texture.Unlock();
    image.Unlock();
    return true;
}

CPolarDisc::CPolarDisc() : texture_(kTextureWidth, kTextureHeight) {}

void CPolarDisc::Draw(Surface& frame, Surface& image, float x) {
    if (!g_tablesReady || !std::isfinite(x)) return;
    const float t = static_cast<float>(x * 0.05);
    // Row offset of the turn; rows wrap modulo 255, so texture row 255 never shows.
    double turn = std::fmod(std::trunc(x * 0.5), 255.0);
    if (turn < 0) turn += 255.0;
    const int rot = static_cast<int>(turn);

    if (!BuildPolarTexture(texture_, image, t)) return;

    const uint32_t* tex = texture_.Lock();
    if (!tex) return;
    uint32_t* out = frame.Lock();
    if (!out) {
        texture_.Unlock();
        return;
    }
    const int frameWidth = frame.Width();
    const int rows = std::min(kPolarDiscSize, frame.Height() - kDiscTop);
    const int columns = std::min(kPolarDiscSize, frameWidth - kDiscLeft);
    if (rows > 0 && columns > 0) {
        PolarMapPixelsFast(out + static_cast<size_t>(kDiscTop) * frameWidth + kDiscLeft, frameWidth,
                           rows, columns, tex, rot);
    }
    texture_.Unlock();
    frame.Unlock();
}

void PolarMapPixels(uint32_t* out, int frameWidth, int rows, int columns, const uint32_t* tex,
                    int rot) {
    for (int j = 0; j < rows; ++j) {
        uint32_t* orow = out + static_cast<size_t>(j) * frameWidth;
        for (int k = 0; k < columns; ++k) {
            const int i = j * kPolarDiscSize + k;
            const int radius = g_polarRadius[i];
            if (radius == -1) continue;
            const uint32_t texel = tex[((g_polarAngle[i] + rot) % 255) * kTextureWidth + radius];
            if (texel == 0) continue;  // transparent
            const int fade = g_polarFade[i];
            const uint8_t* oldRow = ScaleTable + (0xFF00 - fade);
            const uint8_t* newRow = ScaleTable + fade;
            const uint32_t old = orow[k];
            // (level * old + (255 - level) * texel) >> 8 per channel never exceeds 255.
            const uint32_t r = oldRow[(old >> 16) & 0xFF] + newRow[(texel >> 16) & 0xFF];
            const uint32_t g = oldRow[(old >> 8) & 0xFF] + newRow[(texel >> 8) & 0xFF];
            const uint32_t b = oldRow[old & 0xFF] + newRow[texel & 0xFF];
            orow[k] = r << 16 | g << 8 | b;
        }
    }
}

void PolarMapPixelsFast(uint32_t* out, int frameWidth, int rows, int columns, const uint32_t* tex,
                        int rot) {
    const __m128i zero = _mm_setzero_si128();
    const __m128i full = _mm_set1_epi16(255);
    const __m128i rgb = _mm_set1_epi32(0xFFFFFF);
    for (int j = 0; j < rows; ++j) {
        uint32_t* orow = out + static_cast<size_t>(j) * frameWidth;
        const int32_t* packed = g_polarPacked + j * kPolarDiscSize;
        int k = 0;
        for (; k + 4 <= columns; k += 4) {
            // The texels are gathered one by one; outside the disc a texel reads as 0.
            alignas(16) uint32_t texels[4];
            uint32_t any = 0;
            for (int n = 0; n < 4; ++n) {
                const int32_t entry = packed[k + n];
                uint32_t texel = 0;
                if (entry >= 0) {
                    int row = ((entry >> 8) & 0xFF) + rot;  // below 2 * 255
                    if (row >= 255) row -= 255;
                    texel = tex[row * kTextureWidth + (entry & 0xFF)];
                }
                texels[n] = texel;
                any |= texel;
            }
            if (any == 0) continue;
            const __m128i t = _mm_load_si128(reinterpret_cast<const __m128i*>(texels));
            const __m128i o = _mm_loadu_si128(reinterpret_cast<const __m128i*>(orow + k));
            // Each pixel's level in the four 16-bit lanes of its channels; outside the disc
            // (entry -1) the texel is 0 and the result thrown away.
            __m128i level =
                _mm_srli_epi32(_mm_loadu_si128(reinterpret_cast<const __m128i*>(packed + k)), 16);
            level = _mm_or_si128(level, _mm_slli_epi32(level, 16));
            const __m128i levelLo = _mm_unpacklo_epi32(level, level);
            const __m128i levelHi = _mm_unpackhi_epi32(level, level);
            // (level * old) >> 8 + ((255 - level) * texel) >> 8, both products below 65536.
            const __m128i lo = _mm_add_epi16(
                _mm_srli_epi16(_mm_mullo_epi16(_mm_unpacklo_epi8(o, zero), levelLo), 8),
                _mm_srli_epi16(
                    _mm_mullo_epi16(_mm_unpacklo_epi8(t, zero), _mm_sub_epi16(full, levelLo)), 8));
            const __m128i hi = _mm_add_epi16(
                _mm_srli_epi16(_mm_mullo_epi16(_mm_unpackhi_epi8(o, zero), levelHi), 8),
                _mm_srli_epi16(
                    _mm_mullo_epi16(_mm_unpackhi_epi8(t, zero), _mm_sub_epi16(full, levelHi)), 8));
            const __m128i blended = _mm_and_si128(_mm_packus_epi16(lo, hi), rgb);
            // A transparent texel leaves the frame pixel as it was.
            const __m128i keep = _mm_cmpeq_epi32(t, zero);
            _mm_storeu_si128(reinterpret_cast<__m128i*>(orow + k),
                             _mm_or_si128(_mm_and_si128(keep, o), _mm_andnot_si128(keep, blended)));
        }
        for (; k < columns; ++k) {
            const int32_t entry = packed[k];
            if (entry < 0) continue;
            const uint32_t texel =
                tex[(((entry >> 8) & 0xFF) + rot) % 255 * kTextureWidth + (entry & 0xFF)];
            if (texel == 0) continue;
            const uint32_t level = static_cast<uint32_t>(entry) >> 16;
            const uint32_t old = orow[k];
            uint32_t pixel = 0;
            for (int shift = 16; shift >= 0; shift -= 8) {
                pixel |= ((level * (old >> shift & 0xFF) >> 8) +
                          ((255 - level) * (texel >> shift & 0xFF) >> 8))
                         << shift;
            }
            orow[k] = pixel;
        }
    }
}
