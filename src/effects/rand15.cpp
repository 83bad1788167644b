/*
 * Steps the 32-bit state, wrapping modulo 2^32, then returns bits 16..30.
 */
#include "effects/rand15.h"

int Rand15::Next() {
    state_ = state_ * 214013u + 2531011u;
    return static_cast<int>((state_ >> 16) & 0x7FFF);
}
