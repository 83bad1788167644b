// Drawing clips into the show's surfaces: playback by time (progress 1.0 = one pass through
// the clip) with sub-frame blends, flags picked by a counter (normally the music row), and a
// tiled variant that repeats the clip in a grid of stretched copies.
#pragma once

#include <cstdint>

#include "anim/anim.h"
#include "image/surface.h"

// Position p = n * s * progress (truncated, wrapped into the clip), mirrored when reversed,
// kept off the blend from the last frame into frame 0; flags = flagsOdd while
// counter / divisor is odd, else flagsEven. `order` takes no part in the drawing. Returns
// DrawFrame's result (false when nothing could be drawn).
bool DrawAnim(Surface& surface, CAnim& anim, int order, int counter, uint32_t flagsEven,
              uint32_t flagsOdd, int divisor, float progress, int subFrames, bool reverse);

// As DrawAnim, without the clamp at the end of the clip, drawn as tilesAcross x tilesDown
// stretched copies (through a temporary of half the surface's size unless a tile count is 1).
// Tile counts of 0 or less only clear the surface.
void DrawAnimTiled(Surface& surface, CAnim& anim, int order, int counter, uint32_t flagsEven,
                   uint32_t flagsOdd, int divisor, float progress, int subFrames, bool reverse,
                   int tilesAcross, int tilesDown);

// Clears dst, then stretches the whole of src into each cell of a tilesAcross x tilesDown
// grid, one pixel short of the cell's right and bottom edges (black grid lines).
void TileCopy(Surface& dst, Surface& src, int tilesAcross, int tilesDown);
