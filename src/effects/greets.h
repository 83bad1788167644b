// CGreets: the 24 greeting images of the greetings part. Each pops up at its own moment in
// the first 8 seconds, grows from a third of its size to nearly full size while brightening
// for 4 seconds, then fades out within a second; all are added onto the frame.
//
// The layout (start times and centres) is drawn once in Init from the show's Rand15
// generator, three draws per image, so it is the same on every run.
#pragma once

#include <array>
#include <cstdint>
#include <memory>

#include "base/result.h"
#include "image/surface.h"

class DataSource;
class Rand15;

class CGreets {
  public:
    static constexpr int kCount = 24;
    // Greetings are drawn into frames of exactly this size (StretchAddImage's row length).
    static constexpr int kFrameWidth = 320;
    static constexpr int kFrameHeight = 200;

    struct Placement {
        float start = 0.0f;  // part time in seconds at which the greeting comes up, 0..8
        int centreX = 0;
        int centreY = 0;
    };

    CGreets();
    CGreets(const CGreets&) = delete;
    CGreets& operator=(const CGreets&) = delete;

    // Loads greet01.tga .. greet24.tga from `data` and places them with three draws from
    // `random` per image. On any failure every image is released and the failure names the
    // picture that is missing or too large. An image must be narrower than 320 and lower than
    // 200 pixels to be placed.
    Result<void> Init(DataSource& data, Rand15& random);
    // Adds every greeting alive at part time t (seconds) onto the frame. Frames other than
    // 320x200 are left alone.
    void Draw(Surface& frame, float t);
    void Release();

    // Index 0..23 (file greet01.tga is index 0).
    const Placement& GetPlacement(int index) const { return placements_[index]; }
    const Surface* Image(int index) const { return images_[index].get(); }

    // The envelope of a greeting at a given age: brightness 0..255 and size factor.
    struct Envelope {
        int brightness;
        float scale;
    };
    static Envelope GetEnvelope(float age);

    // Draws one greeting of the given age (seconds) centred at (centreX, centreY) into a
    // locked 320x200 frame. The width and height arguments are not used.
    static void DrawGreet(uint32_t* frame, int width, int height, Surface& image, int centreX,
                          int centreY, float age);
    // Nearest-neighbour stretch of the whole image to width x height at (left, top), each
    // pixel scaled by brightness/256 and added with AddSaturate into a locked 320x200 frame
    // (StretchAddPixelsFast). Pixels outside the frame are skipped.
    static void StretchAddImage(uint32_t* frame, Surface& image, int left, int top, unsigned width,
                                unsigned height, int brightness);

  private:
    std::array<std::unique_ptr<Surface>, kCount> images_;
    std::array<Placement, kCount> placements_;
};
