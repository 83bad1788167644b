// The polar disc's portable arithmetic against the extended-precision computation it stands
// in for (x86 long double, the x87 format): the integer model of the x87's rounding, the
// double-double sine, the polar tables and the row lengths over the show's frame times.
#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <random>
#include <vector>

#include "effects/polar.h"
#include "effects/portable_float.h"

namespace {

using portable_float::DoubleDouble;
using portable_float::Extended;

constexpr bool kX87 = LDBL_MANT_DIG == 64;

long double ToLongDouble(const Extended& e) {
    const long double v = std::ldexp(static_cast<long double>(e.mantissa), e.exponent - 63);
    return e.negative ? -v : v;
}

// Bit for bit: the same sign, exponent and mantissa (0 and -0 apart).
::testing::AssertionResult SameValue(const Extended& e, long double expected) {
    const long double got = ToLongDouble(e);
    if (std::memcmp(&got, &expected, 10) == 0) return ::testing::AssertionSuccess();
    char text[96];
    std::snprintf(text, sizeof text, "%.21Lg against %.21Lg", got, expected);
    return ::testing::AssertionFailure() << text;
}

// A random double with a random exponent in [-40, 40] and either sign.
double RandomDouble(std::mt19937_64& random) {
    const double m = 1.0 + static_cast<double>(random() >> 11) * 0x1p-53;
    const int exponent = static_cast<int>(random() % 81) - 40;
    return (random() & 1 ? -1 : 1) * std::ldexp(m, exponent);
}

// A random Extended: a full 64-bit mantissa, small exponents so that sums cancel often.
Extended RandomExtended(std::mt19937_64& random) {
    Extended e;
    e.negative = random() & 1;
    e.exponent = static_cast<int>(random() % 9) - 4;
    e.mantissa = random() | uint64_t{1} << 63;
    if (random() % 16 == 0) e.mantissa &= ~uint64_t{0} << (random() % 64);  // short mantissas
    return e;
}

}  // namespace

TEST(PortableFloat, ExtendedRoundsLikeTheX87) {
    if (!kX87) GTEST_SKIP() << "long double is not the x87 format here";
    std::mt19937_64 random(11);
    for (int n = 0; n < 400000; ++n) {
        Extended a = RandomExtended(random), b = RandomExtended(random);
        if (n % 3 == 0) {  // nearly equal magnitudes: deep cancellation
            b = a;
            b.negative = !a.negative;
            b.mantissa ^= random() & 0xFFFF;
            b.mantissa |= uint64_t{1} << 63;
        }
        if (n % 5 == 0) b.exponent = a.exponent - static_cast<int>(random() % 70);  // far apart
        const long double x = ToLongDouble(a), y = ToLongDouble(b);
        ASSERT_TRUE(SameValue(portable_float::Add(a, b), x + y)) << n;
        ASSERT_TRUE(SameValue(portable_float::Multiply(a, b), x * y)) << n;
        const Extended sum = portable_float::Add(a, b);
        ASSERT_EQ(sum.Truncate(), static_cast<int>(x + y)) << n;
    }
    // Zeros, exact cancellation, a rounding carry into the next power of two.
    const Extended one = Extended::FromDouble(1), zero = Extended::FromDouble(0);
    EXPECT_TRUE(SameValue(portable_float::Add(one, Extended::FromDouble(-1)), 0.0L));
    EXPECT_TRUE(SameValue(portable_float::Add(zero, one), 1.0L));
    EXPECT_TRUE(SameValue(portable_float::Multiply(zero, one), 0.0L));
    Extended almost;
    almost.mantissa = ~uint64_t{0};  // 2 - 2^-63
    const Extended tiny = Extended::FromDouble(0x1p-64);
    EXPECT_TRUE(SameValue(portable_float::Add(almost, tiny), 2.0L));  // tie to even: up
    EXPECT_EQ(Extended::FromDouble(-2.75).Truncate(), -2);
}

TEST(PortableFloat, FromDoubleAndDoubleDoubleAreExact) {
    if (!kX87) GTEST_SKIP() << "long double is not the x87 format here";
    std::mt19937_64 random(5);
    for (int n = 0; n < 100000; ++n) {
        const double hi = RandomDouble(random);
        const double lo = hi * 0x1p-60 * (static_cast<double>(random() % 2001) / 1000 - 1);
        ASSERT_TRUE(SameValue(Extended::FromDouble(hi), hi));
        // hi + lo rounded once.
        ASSERT_TRUE(SameValue(Extended::FromDoubleDouble({hi, lo}),
                              static_cast<long double>(hi) + static_cast<long double>(lo)));
    }
    EXPECT_TRUE(SameValue(Extended::FromDouble(DBL_TRUE_MIN), DBL_TRUE_MIN));
}

// The double-double sine and cosine rounded to the x87 format against the C library's long
// double ones (themselves within an ulp, not always the nearest): over the polar disc's
// angles nearly all agree to the bit (about 1 in 400 does not), none by more than one unit in
// the last place.
TEST(PortableFloat, SinCosAgreesWithLongDouble) {
    if (!kX87) GTEST_SKIP() << "long double is not the x87 format here";
    std::mt19937_64 random(3);
    int differing = 0, checked = 0;
    for (int n = 0; n < 200000; ++n) {
        const double x = n < 1000 ? n * 0.0625 : std::ldexp(RandomDouble(random), -34);
        DoubleDouble s, c;
        portable_float::SinCos({x, 0}, s, c);
        for (auto [got, want] : {std::pair{s, std::sin(static_cast<long double>(x))},
                                 std::pair{c, std::cos(static_cast<long double>(x))}}) {
            const long double value = ToLongDouble(Extended::FromDoubleDouble(got));
            ++checked;
            if (value == want) continue;
            ++differing;
            ASSERT_LE(std::fabs(value - want), std::fabs(want) * 0x1p-63) << x;
        }
    }
    EXPECT_LT(differing, checked / 100) << differing << " of " << checked;
}

TEST(PolarPortable, TablesEqualTheLongDoubleOnes) {
    if (!kX87) GTEST_SKIP() << "long double is not the x87 format here";
    InitPolarTables();
    const int n = kPolarDiscSize * kPolarDiscSize;
    std::vector<int32_t> radius(n), angle(n), fade(n);
    FillPolarTablesLongDouble(radius.data(), angle.data(), fade.data());
    for (int i = 0; i < n; ++i) {
        const int r = i / kPolarDiscSize, q = i % kPolarDiscSize;
        EXPECT_EQ(g_polarRadius[i], radius[i]) << r << "," << q;
        EXPECT_EQ(g_polarAngle[i], angle[i]) << r << "," << q;
        if (radius[i] != -1) {
            EXPECT_EQ(g_polarFade[i], fade[i]) << r << "," << q;
        }
    }
}

// Every frame time the show's bench and capture rates give the intro (its 15.36 s at 10, 24,
// 25, 30, 50, 60 and 144 frames a second, as the show converts them: seconds * 33 as a float,
// then * 0.05 as a float), the first ten thousand floats after 0 and a spread of random
// float times up to 60: the same 256 lengths as the long double sum.
TEST(PolarPortable, RowLengthsEqualTheLongDoubleOnes) {
    if (!kX87) GTEST_SKIP() << "long double is not the x87 format here";
    std::vector<float> times;
    for (int fps : {10, 24, 25, 30, 50, 60, 144}) {
        for (int frame = 0; frame <= 16 * fps; ++frame) {
            const float x = static_cast<float>(static_cast<double>(frame) / fps * 33.0);
            times.push_back(static_cast<float>(x * 0.05));
        }
    }
    for (uint32_t bits = 0; bits < 10000; ++bits) {
        float t;
        std::memcpy(&t, &bits, sizeof t);
        times.push_back(t);
    }
    std::mt19937 random(17);
    std::uniform_real_distribution<float> spread(0.0f, 60.0f);
    for (int n = 0; n < 20000; ++n) times.push_back(spread(random));
    int portable[256], reference[256];
    for (float t : times) {
        PolarRowLengths(t, portable);
        PolarRowLengthsLongDouble(t, reference);
        for (int y = 0; y < 256; ++y)
            ASSERT_EQ(portable[y], reference[y]) << "row " << y << " at t " << t;
        ASSERT_EQ(PolarRowLength(static_cast<int>(t * 10) & 255, t),
                  portable[static_cast<int>(t * 10) & 255]);
    }
}

// Every float time t from 2^-30 (a nanosecond of effect time: no clock the show runs on ticks
// finer) up to 25.6 (the intro lasts 15.36 s, t = seconds * 1.65), and 0: the portable row
// lengths against the long double ones, every row of every t. Disabled: it runs for a long
// time (a few microseconds per t, 2.9e8 of them: hours on one core). Run it with
//   kablotz-tests-effects --gtest_also_run_disabled_tests --gtest_filter='*EveryFloatTime*'
// and KABLOTZ_POLAR_BINADES=FROM:TO to check only t in [2^FROM, 2^TO) (default -30:5, the top
// binade cut at 25.6). Where the long double sum lies further than 1e-9 from a whole number,
// its whole part is taken from the same sum in double on the C library's long double sines
// (within 1e-12 of it); nearer, from the long double sum itself.
TEST(PolarPortable, DISABLED_EveryFloatTime) {
    if (!kX87) GTEST_SKIP() << "long double is not the x87 format here";
    int from = -30, to = 5;
    if (const char* range = std::getenv("KABLOTZ_POLAR_BINADES")) {
        ASSERT_EQ(std::sscanf(range, "%d:%d", &from, &to), 2);
    }
    const double turn = 0.02454369260617026;
    struct Wave {
        float amp, timeFreq, phaseSpeed, lobes;
    } waves[] = {
        {8.0f, 1.14f, -0.91f, 4.0f}, {15.0f, 1.261f, 0.12f, 1.0f}, {5.0f, 1.72f, 1.45f, 6.0f}};
    double rowSin[3][256], rowCos[3][256];
    for (int w = 0; w < 3; ++w) {
        for (int y = 0; y < 256; ++y) {
            const long double angle = waves[w].lobes * static_cast<long double>(float(y)) * turn;
            rowSin[w][y] = static_cast<double>(std::sin(angle));
            rowCos[w][y] = static_cast<double>(std::cos(angle));
        }
    }
    int portable[256], reference[256];
    long long checked = 0, exact = 0;
    const auto check = [&](float t) {
        PolarRowLengths(t, portable);
        double sinPhase[3], cosPhase[3], scale[3];
        for (int w = 0; w < 3; ++w) {
            long double s, c;
            sincosl(static_cast<long double>(t) * waves[w].phaseSpeed, &s, &c);
            sinPhase[w] = static_cast<double>(s);
            cosPhase[w] = static_cast<double>(c);
            scale[w] = static_cast<double>(
                waves[w].amp * (std::sin(static_cast<long double>(t) * waves[w].timeFreq) + 1));
        }
        bool referenceReady = false;
        for (int y = 0; y < 256; ++y) {
            double sum = 40;
            for (int w = 0; w < 3; ++w)
                sum += (rowSin[w][y] * cosPhase[w] + rowCos[w][y] * sinPhase[w] + 1) * scale[w];
            const double whole = std::floor(sum);
            int expected = static_cast<int>(whole);
            if (sum - whole < 1e-9 || sum - whole > 1 - 1e-9) {
                if (!referenceReady) PolarRowLengthsLongDouble(t, reference), ++exact;
                referenceReady = true;
                expected = reference[y];
            }
            if (portable[y] != expected) return false;
        }
        ++checked;
        return true;
    };
    if (from <= -30) {
        ASSERT_TRUE(check(0.0f));
    }
    for (int binade = to - 1; binade >= from; --binade) {
        const float low = std::ldexp(1.0f, binade);
        const float high = std::min(std::ldexp(1.0f, binade + 1), 25.6f);
        uint32_t bits, end;
        std::memcpy(&bits, &low, sizeof bits);
        std::memcpy(&end, &high, sizeof end);
        for (; bits < end; ++bits) {
            float t;
            std::memcpy(&t, &bits, sizeof t);
            ASSERT_TRUE(check(t)) << "t " << t;
        }
        std::printf("t in [2^%d, %g): all rows equal (%lld times so far, %lld summed exactly)\n",
                    binade, high, checked, exact);
        std::fflush(stdout);
    }
}
