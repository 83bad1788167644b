// The show's colours: named swatches and gradients sampled along 0..1.
#pragma once

#include <initializer_list>
#include <vector>

#include "canvas.h"

namespace pal {
// The title's chrome: cold steel to white.
inline const Rgb kSteelDark = Hex(0x1A2238);
inline const Rgb kSteel = Hex(0x7C8CB8);
inline const Rgb kChromeHigh = Hex(0xF4F8FF);
// Warm accents: sodium orange, hot pink, gold.
inline const Rgb kOrange = Hex(0xFF8A1C);
inline const Rgb kPink = Hex(0xFF3FA4);
inline const Rgb kGold = Hex(0xFFD54A);
// Cool accents.
inline const Rgb kCyan = Hex(0x3FE0FF);
inline const Rgb kViolet = Hex(0x7A3CFF);
inline const Rgb kNight = Hex(0x06040F);
inline const Rgb kWhite = Hex(0xFFFFFF);
inline const Rgb kBlack = Hex(0x000000);
}  // namespace pal

// A colour ramp: stops at positions 0..1 in increasing order.
class Gradient {
  public:
    struct Stop {
        float at;
        Rgb colour;
    };
    Gradient(std::initializer_list<Stop> stops) : stops_(stops) {}
    Rgb At(float t) const;

  private:
    std::vector<Stop> stops_;
};

// Hue 0..1 around the colour wheel, full saturation, scaled by value.
Rgb Hue(float h, float value = 1.0f);
