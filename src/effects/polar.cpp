#include "effects/polar.h"

#include <emmintrin.h>

#include <algorithm>
#include <cmath>

#include "effects/portable_float.h"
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

// The outline was first computed in x87 extended precision (long double); the pictures keep
// exactly those row lengths on every platform. A row's sum is computed in double (sines in
// double, within a couple of units in the last place), which decides its whole part unless
// the sum lies within kNearWhole of a whole number; such rows (rare: at t = 0 and where a row
// happens to end exactly on a pixel) are summed again with the x87's own rounding step by
// step, from sines computed in double-double and rounded to the x87 format. The sum in double
// is within 1e-13 of the true sum, the x87's within 1e-16.
constexpr double kNearWhole = 1.0 / (1 << 30);

using portable_float::DoubleDouble;
using portable_float::Extended;

// sin and cos of lobes * y * 2 pi / 256 for every wave and row, where 2 pi / 256 is the
// double nearest it (the angle the extended-precision sum used), in double and in the x87
// format, built once.
struct RowTables {
    double sin[3][kTextureHeight];
    double cos[3][kTextureHeight];
    Extended sinExtended[3][kTextureHeight];
    Extended cosExtended[3][kTextureHeight];
    RowTables() {
        const double turn = 0.02454369260617026;
        for (int w = 0; w < 3; ++w) {
            for (int y = 0; y < kTextureHeight; ++y) {
                DoubleDouble s, c;
                // lobes * y has at most 11 bits: the product with turn is exact.
                portable_float::SinCos(portable_float::TwoProduct(kWaves[w]->lobes * y, turn), s,
                                       c);
                sin[w][y] = s.hi;
                cos[w][y] = c.hi;
                sinExtended[w][y] = Extended::FromDoubleDouble(s);
                cosExtended[w][y] = Extended::FromDoubleDouble(c);
            }
        }
    }
};
const RowTables g_row;

// The time-dependent factors of the three waves at one time t: the travelling phase
// t * phaseSpeed and the swelling amp * (sin(t * timeFreq) + 1), in double, and in the x87
// format once a row needs them.
struct WaveFrames {
    float t;
    double sinPhase[3], cosPhase[3], scale[3];
    bool extendedReady = false;
    Extended sinPhaseExtended[3], cosPhaseExtended[3], scaleExtended[3];

    explicit WaveFrames(float time) : t(time) {
        for (int w = 0; w < 3; ++w) {
            // float times float is exact in double.
            double sinTime, cosTime;
            portable_float::SinCos(static_cast<double>(t) * kWaves[w]->phaseSpeed, sinPhase[w],
                                   cosPhase[w]);
            portable_float::SinCos(static_cast<double>(t) * kWaves[w]->timeFreq, sinTime, cosTime);
            scale[w] = kWaves[w]->amp * (sinTime + 1);
        }
    }

    void MakeExtended() {
        if (extendedReady) return;
        const Extended one = Extended::FromDouble(1);
        for (int w = 0; w < 3; ++w) {
            DoubleDouble sinP, cosP, sinTime, cosTime;
            portable_float::SinCos({static_cast<double>(t) * kWaves[w]->phaseSpeed, 0}, sinP, cosP);
            portable_float::SinCos({static_cast<double>(t) * kWaves[w]->timeFreq, 0}, sinTime,
                                   cosTime);
            sinPhaseExtended[w] = Extended::FromDoubleDouble(sinP);
            cosPhaseExtended[w] = Extended::FromDoubleDouble(cosP);
            scaleExtended[w] = portable_float::Multiply(
                Extended::FromDouble(kWaves[w]->amp),
                portable_float::Add(Extended::FromDoubleDouble(sinTime), one));
        }
        extendedReady = true;
    }
};

// amp * (sin(lobes * y * 2 pi / 256 + t * phaseSpeed) + 1) * (sin(t * timeFreq) + 1) through
// the angle-sum identity, in double, then step by step as the x87 rounds it.
double WaveTerm(int w, const WaveFrames& f, int y) {
    const double s = g_row.sin[w][y] * f.cosPhase[w] + g_row.cos[w][y] * f.sinPhase[w];
    return (s + 1) * f.scale[w];
}

Extended WaveTermExtended(int w, const WaveFrames& f, int y) {
    using portable_float::Add;
    using portable_float::Multiply;
    const Extended s = Add(Multiply(g_row.sinExtended[w][y], f.cosPhaseExtended[w]),
                           Multiply(g_row.cosExtended[w][y], f.sinPhaseExtended[w]));
    return Multiply(Add(s, Extended::FromDouble(1)), f.scaleExtended[w]);
}

int RowLength(WaveFrames& frames, int y) {
    const double sum =
        WaveTerm(0, frames, y) + WaveTerm(1, frames, y) + WaveTerm(2, frames, y) + kBaseLength;
    const double whole = std::floor(sum);
    if (sum - whole > kNearWhole && sum - whole < 1 - kNearWhole) return static_cast<int>(whole);
    frames.MakeExtended();
    using portable_float::Add;
    const Extended exact =
        Add(Add(Add(WaveTermExtended(0, frames, y), WaveTermExtended(1, frames, y)),
                WaveTermExtended(2, frames, y)),
            Extended::FromDouble(kBaseLength));
    return exact.Truncate();
}

// The extended-precision computation as the show first had it: the reference the one above
// keeps to (meaningful where long double is the x87 format).
struct RowTablesLongDouble {
    long double sin[3][kTextureHeight];
    long double cos[3][kTextureHeight];
    RowTablesLongDouble() {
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

constexpr double kPi = 0x1.921fb54442d18p+1;

// atan z for 0 <= z <= 1, within a few units in the last place of a double: above
// tan(pi / 8) through atan z = pi / 4 + atan((z - 1) / (z + 1)), then the Taylor series.
double Atan(double z) {
    constexpr double kQuarterPi = 0x1.921fb54442d18p-1;
    double offset = 0;
    if (z > 0.41421356237309503) {
        z = (z - 1) / (z + 1);
        offset = kQuarterPi;
    }
    const double z2 = z * z;
    double sum = 0;
    for (int n = 49; n >= 3; n -= 2) sum = (1.0 / n - z2 * sum);
    return offset + z * (1 - z2 * sum);
}

// atan2(y, x) from Atan, for x != 0.
double Atan2(double y, double x) {
    const double ay = std::fabs(y), ax = std::fabs(x);
    double a = ay <= ax ? Atan(ay / ax) : kPi / 2 - Atan(ax / ay);
    if (x < 0) a = kPi - a;
    return y < 0 ? -a : a;
}

// The texture row of an angle a (atan2 of a pixel's offsets) that is a whole multiple of
// pi / 4 (the pixels on the diagonals): these land on a row boundary, where only the x87's
// own rounding of (a + pi) * 256 * (1 / (2 pi)) decides the row.
int DiagonalAngleRow(double a) {
    using portable_float::Add;
    using portable_float::Multiply;
    const DoubleDouble pi{kPi, 0x1.1a62633145c07p-53};
    const double quarters = std::nearbyint(a / (kPi / 4));
    const Extended angle =
        Extended::FromDoubleDouble(portable_float::Divide(Multiply(pi, {quarters, 0}), 4.0));
    const Extended pi80 = Extended::FromDoubleDouble(pi);
    const Extended inverse = Extended::FromDoubleDouble(
        portable_float::Divide(DoubleDouble{1, 0}, Multiply(pi80.ToDoubleDouble(), {2, 0})));
    return Multiply(Multiply(Add(angle, pi80), Extended::FromDouble(kTextureHeight)), inverse)
        .Truncate();
}

// One pixel of the polar tables from its offsets X, Y (half-integers) from the disc's centre,
// in double: sqrt is exact to the last place everywhere, atan2 is the one above.
void PolarEntry(int r, int q, int32_t& radius, int32_t& angle, int32_t& fade) {
    const double X = r - 95.5;
    const double Y = q - 95.5;
    const double d = std::sqrt(X * X + Y * Y);
    if (d >= 96) {
        radius = -1;
        angle = -1;
        return;
    }
    radius = static_cast<int32_t>(d * kTextureWidth * (1.0 / 96));
    const double a = Atan2(Y, X);
    const double row = (a + kPi) * kTextureHeight * (1.0 / (2 * kPi));
    const double whole = std::nearbyint(row);
    angle = std::fabs(row - whole) > kNearWhole ? static_cast<int32_t>(row) : DiagonalAngleRow(a);
    int level = static_cast<int>(d * 256 * (1.0 / 64));
    if (level > 255) level = 255;
    fade = 0xFF00 - level * 256;
}

void FillTables() {
    for (int r = 0; r < kPolarDiscSize; ++r) {
        for (int q = 0; q < kPolarDiscSize; ++q) {
            const int i = r * kPolarDiscSize + q;
            PolarEntry(r, q, g_polarRadius[i], g_polarAngle[i], g_polarFade[i]);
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
    FillTables();
    PackTables();
    g_tablesReady = true;
}

void PolarRowLengths(float t, int* lengths) {
    WaveFrames frames(t);
    for (int y = 0; y < kTextureHeight; ++y) lengths[y] = RowLength(frames, y);
}

int PolarRowLength(int y, float t) {
    if (y < 0 || y >= kTextureHeight) return 0;
    WaveFrames frames(t);
    return RowLength(frames, y);
}

void PolarRowLengthsLongDouble(float t, int* lengths) {
    static const RowTablesLongDouble row;
    long double sinPhase[3], cosPhase[3], scale[3];
    for (int w = 0; w < 3; ++w) {
        const long double phase = static_cast<long double>(t) * kWaves[w]->phaseSpeed;
        sinPhase[w] = std::sin(phase);
        cosPhase[w] = std::cos(phase);
        scale[w] =
            kWaves[w]->amp * (std::sin(static_cast<long double>(t) * kWaves[w]->timeFreq) + 1);
    }
    const auto term = [&](int w, int y) {
        const long double s = row.sin[w][y] * cosPhase[w] + row.cos[w][y] * sinPhase[w];
        return (s + 1) * scale[w];
    };
    for (int y = 0; y < kTextureHeight; ++y) {
        const long double sum = term(0, y) + term(1, y) + term(2, y) + kBaseLength;
        lengths[y] = std::isfinite(sum) ? static_cast<int>(sum) : 0;
    }
}

void FillPolarTablesLongDouble(int32_t* radius, int32_t* angle, int32_t* fade) {
    const long double pi = 3.14159265358979323846L;
    for (int r = 0; r < kPolarDiscSize; ++r) {
        for (int q = 0; q < kPolarDiscSize; ++q) {
            const int i = r * kPolarDiscSize + q;
            const long double X = r - 95.5L;
            const long double Y = q - 95.5L;
            const long double d = std::sqrt(X * X + Y * Y);
            if (d >= 96) {
                radius[i] = -1;
                angle[i] = -1;
                fade[i] = 0;
                continue;
            }
            radius[i] = static_cast<int32_t>(d * kTextureWidth * (1.0L / 96));
            angle[i] =
                static_cast<int32_t>((std::atan2(Y, X) + pi) * kTextureHeight * (1.0L / (2 * pi)));
            int level = static_cast<int>(d * 256 * (1.0L / 64));
            if (level > 255) level = 255;
            fade[i] = 0xFF00 - level * 256;
        }
    }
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
    int lengths[kTextureHeight];
    PolarRowLengths(t, lengths);
    for (int y = 0; y < kTextureHeight; ++y) {
        const int length = lengths[y];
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
