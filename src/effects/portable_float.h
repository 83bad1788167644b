// Floating point that gives the same bits on every platform, for effects whose pictures were
// first computed in x87 extended precision (`long double` on x86) and must come out the same
// where `long double` is something else (128-bit software floating point in WebAssembly, plain
// double elsewhere). Everything here is IEEE double (+, -, *, /, no fused multiply-add, no
// library calls) or integer arithmetic, so it rounds identically wherever it is compiled.
//
//   DoubleDouble  an unevaluated sum hi + lo of two doubles, about 106 bits: the exact sums
//                 and products of doubles, and sine and cosine good to a few parts in 1e-31.
//   Extended      the x87 extended format done in integers: a 64-bit mantissa, sums and
//                 products rounded to nearest, ties to even, exactly as the x87 rounds them at
//                 its default 64-bit precision. Finite normal numbers and zero only (no
//                 infinities, NaN or denormals: the callers stay far from them).
#pragma once

#include <cstdint>
#include <cstring>

namespace portable_float {

struct DoubleDouble {
    double hi = 0, lo = 0;
};

// a + b exactly (any magnitudes).
inline DoubleDouble TwoSum(double a, double b) {
    const double s = a + b;
    const double bb = s - a;
    return {s, (a - (s - bb)) + (b - bb)};
}

// a + b exactly when |a| >= |b|.
inline DoubleDouble QuickTwoSum(double a, double b) {
    const double s = a + b;
    return {s, b - (s - a)};
}

// a * b exactly (Dekker's product: no fused multiply-add needed).
inline DoubleDouble TwoProduct(double a, double b) {
    const auto split = [](double x, double& high, double& low) {
        const double c = 134217729.0 * x;  // 2^27 + 1
        high = c - (c - x);
        low = x - high;
    };
    double ah, al, bh, bl;
    split(a, ah, al);
    split(b, bh, bl);
    const double p = a * b;
    return {p, ((ah * bh - p) + ah * bl + al * bh) + al * bl};
}

inline DoubleDouble Add(DoubleDouble a, DoubleDouble b) {
    DoubleDouble s = TwoSum(a.hi, b.hi);
    const DoubleDouble t = TwoSum(a.lo, b.lo);
    s.lo += t.hi;
    s = QuickTwoSum(s.hi, s.lo);
    s.lo += t.lo;
    return QuickTwoSum(s.hi, s.lo);
}

inline DoubleDouble Negate(DoubleDouble a) {
    return {-a.hi, -a.lo};
}

inline DoubleDouble Multiply(DoubleDouble a, DoubleDouble b) {
    DoubleDouble p = TwoProduct(a.hi, b.hi);
    p.lo += a.hi * b.lo + a.lo * b.hi;
    return QuickTwoSum(p.hi, p.lo);
}

inline DoubleDouble Divide(DoubleDouble a, double b) {
    const double q1 = a.hi / b;
    const DoubleDouble p = TwoProduct(q1, b);
    const DoubleDouble r = Add(a, Negate(p));
    const double q2 = r.hi / b;
    const DoubleDouble q = QuickTwoSum(q1, q2);
    const DoubleDouble p2 = TwoProduct(q2, b);
    const DoubleDouble r2 = Add(r, Negate(p2));
    return Add(q, {r2.hi / b, 0});
}

inline DoubleDouble Divide(DoubleDouble a, DoubleDouble b) {
    const double q1 = a.hi / b.hi;
    DoubleDouble r = Add(a, Negate(Multiply(b, {q1, 0})));
    const double q2 = r.hi / b.hi;
    r = Add(r, Negate(Multiply(b, {q2, 0})));
    return Add(QuickTwoSum(q1, q2), {r.hi / b.hi, 0});
}

// pi / 2 in three doubles (their sum carries about 160 bits).
constexpr double kHalfPi[3] = {0x1.921fb54442d18p+0, 0x1.1a62633145c07p-54,
                               -0x1.f1976b7ed8fbcp-110};

// sin x and cos x for |x| below 2^40, to a few parts in 1e-31: x less the nearest multiple of
// pi / 2, then the Taylor series of both on at most pi / 4. Larger or non-finite x give 0 and 1.
inline void SinCos(DoubleDouble x, DoubleDouble& sine, DoubleDouble& cosine) {
    if (!(x.hi > -0x1p40 && x.hi < 0x1p40)) {
        sine = {0, 0}, cosine = {1, 0};
        return;
    }
    double k = x.hi * 0.6366197723675814;  // 2 / pi
    k = k < 0 ? -static_cast<double>(static_cast<int64_t>(0.5 - k))
              : static_cast<double>(static_cast<int64_t>(k + 0.5));
    DoubleDouble r = x;
    for (double part : kHalfPi) r = Add(r, Negate(TwoProduct(k, part)));
    // sin r = r (1 - r^2 / 3! + r^4 / 5! - ...), cos r = 1 - r^2 / 2! + r^4 / 4! - ...: 15
    // terms each, the last below 1e-33 for |r| <= pi / 4.
    struct Series {
        DoubleDouble sine[15], cosine[15];  // (-1)^n / (2n + 1)!, (-1)^n / (2n)!
        Series() {
            DoubleDouble c{1, 0};
            for (int n = 0; n < 15; ++n) {
                cosine[n] = c;
                c = Divide(c, 2.0 * n + 1);
                sine[n] = c;
                c = Negate(Divide(c, 2.0 * n + 2));
            }
        }
    };
    static const Series series;
    const DoubleDouble r2 = Multiply(r, r);
    DoubleDouble s = series.sine[14], c = series.cosine[14];
    for (int n = 13; n >= 0; --n) {
        s = Add(Multiply(s, r2), series.sine[n]);
        c = Add(Multiply(c, r2), series.cosine[n]);
    }
    s = Multiply(r, s);
    switch (static_cast<int64_t>(k) & 3) {
        case 0:
            sine = s, cosine = c;
            break;
        case 1:
            sine = c, cosine = Negate(s);
            break;
        case 2:
            sine = Negate(s), cosine = Negate(c);
            break;
        default:
            sine = Negate(c), cosine = s;
            break;
    }
}

// sin x and cos x in double for |x| below 2^40, within a couple of units in the last place:
// the same reduction as above, then Taylor series in double. Larger or non-finite x give 0
// and 1.
inline void SinCos(double x, double& sine, double& cosine) {
    if (!(x > -0x1p40 && x < 0x1p40)) {
        sine = 0, cosine = 1;
        return;
    }
    double k = x * 0.6366197723675814;
    k = k < 0 ? -static_cast<double>(static_cast<int64_t>(0.5 - k))
              : static_cast<double>(static_cast<int64_t>(k + 0.5));
    DoubleDouble reduced{x, 0};
    for (double part : kHalfPi) reduced = Add(reduced, Negate(TwoProduct(k, part)));
    const double r = reduced.hi, r2 = r * r;
    // (-1)^n / (2n + 1)! and (-1)^n / (2n)!, to r^19 and r^18: below 1e-19 on pi / 4.
    const double s =
        r +
        r * r2 *
            (-1.0 / 6 +
             r2 * (1.0 / 120 +
                   r2 * (-1.0 / 5040 +
                         r2 * (1.0 / 362880 +
                               r2 * (-1.0 / 39916800 +
                                     r2 * (1.0 / 6227020800 +
                                           r2 * (-1.0 / 1307674368000 +
                                                 r2 * (1.0 / 355687428096000 +
                                                       r2 * (-1.0 / 121645100408832000.0)))))))));
    const double c =
        1 +
        r2 * (-1.0 / 2 +
              r2 * (1.0 / 24 +
                    r2 * (-1.0 / 720 +
                          r2 * (1.0 / 40320 +
                                r2 * (-1.0 / 3628800 +
                                      r2 * (1.0 / 479001600 +
                                            r2 * (-1.0 / 87178291200 +
                                                  r2 * (1.0 / 20922789888000 +
                                                        r2 * (-1.0 / 6402373705728000.0)))))))));
    switch (static_cast<int64_t>(k) & 3) {
        case 0:
            sine = s, cosine = c;
            break;
        case 1:
            sine = c, cosine = -s;
            break;
        case 2:
            sine = -s, cosine = -c;
            break;
        default:
            sine = -c, cosine = s;
            break;
    }
}

// value = mantissa * 2^(exponent - 63); the mantissa's top bit is set unless the value is 0.
struct Extended {
    bool negative = false;
    int exponent = 0;
    uint64_t mantissa = 0;

    static Extended FromDouble(double d) {
        uint64_t bits;
        std::memcpy(&bits, &d, sizeof bits);
        Extended e;
        e.negative = (bits >> 63) != 0;
        const int biased = static_cast<int>((bits >> 52) & 0x7FF);
        uint64_t fraction = bits & ((uint64_t{1} << 52) - 1);
        if (biased == 0 && fraction == 0) return e;
        int exponent = biased - 1023;
        if (biased == 0) {  // a denormal double: normal as an Extended
            exponent = -1022;
            while (!(fraction & (uint64_t{1} << 52))) fraction <<= 1, --exponent;
        } else {
            fraction |= uint64_t{1} << 52;
        }
        e.exponent = exponent;
        e.mantissa = fraction << 11;
        return e;
    }
    // hi + lo rounded once.
    static Extended FromDoubleDouble(DoubleDouble d);

  private:
    static double Power(int exponent) {  // 2^exponent for |exponent| < 1023
        const uint64_t bits = static_cast<uint64_t>(exponent + 1023) << 52;
        double d;
        std::memcpy(&d, &bits, sizeof d);
        return d;
    }

  public:
    // The value as a DoubleDouble, exactly (the mantissa's top 53 bits and the rest).
    DoubleDouble ToDoubleDouble() const {
        const double scale = negative ? -1 : 1;
        const double hi = static_cast<double>(mantissa & ~uint64_t{0x7FF});
        const double lo = static_cast<double>(mantissa & 0x7FF);
        return {scale * hi * Power(exponent - 63), scale * lo * Power(exponent - 63)};
    }

    bool IsZero() const { return mantissa == 0; }
    // Rounded towards zero, as a conversion of long double to int; |value| below 2^31.
    int Truncate() const {
        if (mantissa == 0 || exponent < 0) return 0;
        const int whole = static_cast<int>(mantissa >> (63 - exponent));
        return negative ? -whole : whole;
    }
};

namespace detail {

using U128 = unsigned __int128;

inline int TopBit(U128 v) {
    const uint64_t high = static_cast<uint64_t>(v >> 64);
    if (high) return 127 - __builtin_clzll(high);
    return 63 - __builtin_clzll(static_cast<uint64_t>(v));
}

// A nonzero 128-bit value v * 2^(scale) rounded to a 64-bit mantissa, nearest, ties to even.
inline Extended Round(bool negative, U128 v, int scale) {
    const int top = TopBit(v);
    v <<= 127 - top;
    uint64_t mantissa = static_cast<uint64_t>(v >> 64);
    const uint64_t rest = static_cast<uint64_t>(v);
    int exponent = scale + top;  // value = 1.xxx * 2^(scale + top)
    const uint64_t half = uint64_t{1} << 63;
    if (rest > half || (rest == half && (mantissa & 1))) {
        if (++mantissa == 0) mantissa = half, ++exponent;
    }
    Extended e;
    e.negative = negative;
    e.exponent = exponent;
    e.mantissa = mantissa;
    return e;
}

}  // namespace detail

inline Extended Multiply(const Extended& a, const Extended& b) {
    if (a.IsZero() || b.IsZero()) {
        Extended zero;
        zero.negative = a.negative != b.negative;
        return zero;
    }
    const detail::U128 p = static_cast<detail::U128>(a.mantissa) * b.mantissa;
    return detail::Round(a.negative != b.negative, p, a.exponent + b.exponent - 126);
}

inline Extended Add(Extended a, Extended b) {
    if (b.IsZero()) return a.IsZero() ? Extended{a.negative && b.negative, 0, 0} : a;
    if (a.IsZero()) return b;
    // a the larger in magnitude.
    if (a.exponent < b.exponent || (a.exponent == b.exponent && a.mantissa < b.mantissa)) {
        const Extended t = a;
        a = b;
        b = t;
    }
    // Both mantissas with their top bit at 126, one bit of headroom for a carry; b shifted
    // right to a's scale keeps whatever falls off as a sticky lowest bit.
    const detail::U128 big = static_cast<detail::U128>(a.mantissa) << 63;
    detail::U128 small = static_cast<detail::U128>(b.mantissa) << 63;
    const int shift = a.exponent - b.exponent;
    if (shift >= 127) {
        small = 1;
    } else if (shift > 0) {
        const detail::U128 lost = small & ((detail::U128{1} << shift) - 1);
        small = (small >> shift) | (lost != 0 ? 1 : 0);
    }
    const detail::U128 sum = a.negative == b.negative ? big + small : big - small;
    if (sum == 0) return Extended{};  // x - x is +0 when rounding to nearest
    return detail::Round(a.negative, sum, a.exponent - 126);
}

inline Extended Extended::FromDoubleDouble(DoubleDouble d) {
    return Add(FromDouble(d.hi), FromDouble(d.lo));
}

}  // namespace portable_float
