// Whole-surface compositing of 0x00RRGGBB surfaces. Each operation needs both surfaces to have
// the same width and height and silently does nothing otherwise (nothing is locked); a surface
// that yields no pixels on lock also leaves the destination untouched. Results have a top byte
// of 0. The channel scaling goes through ScaleTable, which InitScaleTable must have built.
#pragma once

#include <cstddef>
#include <cstdint>

#include "image/surface.h"

// dst = src with every channel scaled by k/256, k = trunc(level * 255) with level clamped to
// 0..1 (level 1 turns a channel of 255 into 254).
void FadeCopy(Surface& dst, Surface& src, float level);
// dst = src with every channel scaled by the old destination pixel's green channel / 256: the
// destination is a brightness mask (its red and blue are ignored).
void Modulate(Surface& dst, Surface& src);
// dst = AddSaturate(dst, src / 2^shift), each channel divided on its own. shift is 0..7; any
// other shift does nothing.
void AddSurface(Surface& dst, Surface& src, int shift);

// The per-pixel loops behind the three operations, on raw pixel arrays of `count` pixels.
void FadeCopyPixels(uint32_t* dst, const uint32_t* src, size_t count, int k);
void ModulatePixels(uint32_t* dst, const uint32_t* src, size_t count);
void AddSurfacePixels(uint32_t* dst, const uint32_t* src, size_t count, int shift);
// The same loops four pixels at a time with SSE2, pixel for pixel the same results; the
// operations use these.
void FadeCopyPixelsFast(uint32_t* dst, const uint32_t* src, size_t count, int k);
void ModulatePixelsFast(uint32_t* dst, const uint32_t* src, size_t count);
void AddSurfacePixelsFast(uint32_t* dst, const uint32_t* src, size_t count, int shift);

// Stretch-and-add: the whole image (imageWidth x imageHeight pixels, rows imageWidth apart)
// stretched by nearest neighbour onto the width x height rectangle at (left, top) of a
// dstWidth x dstHeight destination (rows dstWidth apart), each channel scaled through
// ScaleTable row brightness (above 255 counts as 255; 0 or below draws nothing) and added with
// AddSaturate. Source steps are 16.16: xStep = imageWidth * 65536 / width, likewise for y, and
// destination pixel (dx, dy) of the rectangle reads image pixel ((dx * xStep) >> 16,
// (dy * yStep) >> 16). The part of the rectangle outside the destination is clipped off
// without changing the stretch.
void StretchAddPixels(uint32_t* dst, int dstWidth, int dstHeight, const uint32_t* image,
                      int imageWidth, int imageHeight, int left, int top, unsigned width,
                      unsigned height, int brightness);
// The same four pixels at a time with SSE2, pixel for pixel the same result; the intro and the
// greetings draw with this one.
void StretchAddPixelsFast(uint32_t* dst, int dstWidth, int dstHeight, const uint32_t* image,
                          int imageWidth, int imageHeight, int left, int top, unsigned width,
                          unsigned height, int brightness);
