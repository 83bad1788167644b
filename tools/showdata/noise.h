// Noise for textures and motion: integer-hashed lattice noise that tiles over a chosen period,
// fractal sums of it, cellular (distance-to-nearest-point) noise, and a small seeded random
// generator. Same inputs, same numbers, everywhere.
#pragma once

#include <cstdint>

uint32_t Hash32(uint32_t x);
uint32_t Hash3(int x, int y, uint32_t seed);
// 0..1 from a lattice point.
float HashUnit(int x, int y, uint32_t seed);

// Smooth gradient noise, about -1..1, repeating every `period` units in x and y.
float TileNoise(float x, float y, int period, uint32_t seed);
// Sum of `octaves` layers of TileNoise, each twice the frequency and `gain` times the
// amplitude of the one before; about -1..1 and still repeating every `period` units.
float TileFbm(float x, float y, int period, int octaves, float gain, uint32_t seed);
// Distance to the nearest and second nearest of one jittered point per cell, in cell units;
// the cells repeat every `period` cells.
void TileCells(float x, float y, int period, uint32_t seed, float* nearest, float* second);

// Non-tiling 1D noise for wobble and motion, about -1..1.
float Noise1(float t, uint32_t seed);

// A small deterministic generator for scattering things (xorshift, never time-seeded).
class Random {
  public:
    explicit Random(uint32_t seed) : state_(Hash32(seed) | 1u) {}
    uint32_t Next();
    float Unit();                     // 0..1
    float Range(float lo, float hi);  // lo..hi
  private:
    uint32_t state_;
};
