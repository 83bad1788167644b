// The process-wide 15-bit pseudo-random generator: values 0..32767, seed 1, never reseeded by
// the show. The greetings layout draws from it first, the Carflip tints continue the sequence.
// (A linear congruential generator: state = state * 214013 + 2531011, value = bits 16..30.)
#pragma once

int Rand15();
void SeedRand15(unsigned seed);  // 1 is the start state (tests reset it)
