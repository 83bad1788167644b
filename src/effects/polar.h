// The polar disc: a 192 x 192 rotating, flower-shaped disc at (60, 0) of the 320 x 200 frame.
//
// Each frame a polar texture of 128 radii (columns) x 256 angles (rows) is rebuilt from the
// source image: texture row y is image row y squeezed or stretched to a length L(y) that three
// sine waves (1, 4 and 6 lobes) swell and shrink over time; the rest of the row stays 0, which
// is transparent. The texture is then wrapped around the disc through the polar tables below
// and blended over the frame, fading out towards the rim.
#pragma once

#include <cstdint>

#include "image/surface.h"

constexpr int kPolarDiscSize = 192;

// Polar tables, kPolarDiscSize x kPolarDiscSize entries, index row * 192 + column, built once
// by InitPolarTables and kept, unchanged, for the life of the process:
//   g_polarRadius  texture column 0..127, -1 outside the disc (distance 96 or more)
//   g_polarAngle   texture row 0..255, -1 outside the disc
//   g_polarFade    0xFF00 - level * 256 with blend level 0..255 (inside the disc only): level
//                  * 256 is the ScaleTable row for the old frame pixel, the entry itself the
//                  row for the texel
extern int32_t g_polarRadius[kPolarDiscSize * kPolarDiscSize];
extern int32_t g_polarAngle[kPolarDiscSize * kPolarDiscSize];
extern int32_t g_polarFade[kPolarDiscSize * kPolarDiscSize];

// Fills the polar tables, once at start-up; they are only read afterwards. Needs no
// ScaleTable.
void InitPolarTables();

// The disc's working texture, rebuilt every frame, is the object's own (allocated once with it).
class CPolarDisc {
  public:
    CPolarDisc();

    // Draws the disc for time value x onto the frame (the intro passes seconds * 33): the waves
    // run on t = x * 0.05 and the disc turns by trunc(x * 0.5) texture rows. The image must be
    // at least 128 pixels wide and 256 rows high, otherwise nothing is drawn; pixels of the disc
    // that fall outside the frame are skipped. Needs InitScaleTable and InitPolarTables; before
    // InitPolarTables nothing is drawn.
    void Draw(Surface& frame, Surface& image, float x);

  private:
    Surface texture_;  // 128 radii x 256 angles
};

// The texture build of one frame: clears the 128 x 256 texture, then writes row y from image
// row y for wave time t. False (texture untouched) when either surface is too small or cannot
// be locked.
bool BuildPolarTexture(Surface& texture, Surface& image, float t);
// The length of texture row y at wave time t (before capping at 128 pixels), and all 256 rows
// at once. The same on every platform: the lengths the extended-precision sum below gives on
// x86, computed in double and, for the rare rows that end within 1e-9 of a whole pixel, in a
// step-by-step integer model of the x87's rounding (effects/portable_float.h). A sine whose
// argument (t times a wave's speed) reaches 2^40, far beyond any show time, reads as sin 0.
int PolarRowLength(int y, float t);
void PolarRowLengths(float t, int* lengths);

// The reference: the row lengths and the polar tables in long double, as the disc was first
// computed. On x86 (80-bit x87 long double) the portable computation gives exactly these
// results; elsewhere long double is another format and these differ in places.
void PolarRowLengthsLongDouble(float t, int* lengths);
void FillPolarTablesLongDouble(int32_t* radius, int32_t* angle, int32_t* fade);

// The mapping of a built 128 x 256 texture onto rows x columns pixels of the disc's square
// (at most 192 x 192), whose top left pixel is `out`, rows frameWidth pixels apart, turned by
// rot (0..254) texture rows: the plain loop over the three tables, and the same with one
// packed table and an SSE2 blend of four pixels, pixel for pixel the same; CPolarDisc::Draw
// uses the second.
void PolarMapPixels(uint32_t* out, int frameWidth, int rows, int columns, const uint32_t* texture,
                    int rot);
void PolarMapPixelsFast(uint32_t* out, int frameWidth, int rows, int columns,
                        const uint32_t* texture, int rot);
