#include "effects/rand15.h"

#include <cstdint>

namespace {
uint32_t g_state = 1;
}

int Rand15() {
    g_state = g_state * 214013u + 2531011u;
    return static_cast<int>((g_state >> 16) & 0x7FFF);
}

void SeedRand15(unsigned seed) {
    g_state = seed;
}
