// Rand15: a 15-bit pseudo-random generator, values 0..32767, starting from seed 1. The show
// owns one and hands it to whoever draws: the greetings layout draws from it first, the
// Carflip tints continue the sequence, so every run shows the same layout and tints.
// (A linear congruential generator: state = state * 214013 + 2531011, value = bits 16..30.)
#pragma once

#include <cstdint>

class Rand15 {
  public:
    int Next();

  private:
    uint32_t state_ = 1;
};
