#include "clip_encoding.h"

#include <cmath>
#include <stdexcept>

#include "anim/anim.h"
#include "anim/encoder.h"

namespace {

// One step of the format's 4-bit luminance in RGB units (16 levels of Y, scaled by 255/219).
constexpr float kLumaStep = 16.0f * 1.16438267f / 255.0f;

// The frame prepared for the format's 16 luminance levels. Brightness between two levels
// is first pulled towards the nearer one (flat stretches of sky or paint then sit on a
// level and show no pattern, and only the middle of each step between levels is
// dithered), then a fixed 4 × 4 ordered dither of one step is added to all three
// channels, which the encoder rounds pixel by pixel. The pattern stays in place from frame
// to frame, unlike error diffusion, whose grain moves wherever anything in the picture
// moves.
Surface Dithered(const Canvas& c) {
    static const int kBayer[4][4] = {{0, 8, 2, 10}, {12, 4, 14, 6}, {3, 11, 1, 9}, {15, 7, 13, 5}};
    Canvas d = c;
    for (int y = 0; y < d.Height(); ++y)
        for (int x = 0; x < d.Width(); ++x) {
            Rgb& p = d.At(x, y);
            const float level = p.Luma() / kLumaStep;
            const float base = std::floor(level), frac = level - base;
            const float pulled = Smoothstep(0.3f, 0.7f, frac);
            const float k =
                (pulled - frac + (static_cast<float>(kBayer[y & 3][x & 3]) + 0.5f) / 16.0f - 0.5f) *
                kLumaStep;
            p = p + Rgb{k, k, k};
        }
    return d.ToSurface();
}

}  // namespace

std::vector<uint8_t> EncodeClip(const std::vector<Canvas>& frames, std::string* error) {
    std::vector<Surface> surfaces;
    surfaces.reserve(frames.size());
    for (const Canvas& c : frames) surfaces.push_back(Dithered(c));
    // Block size 2 is what the decoders handle; the ordered dither above keeps the 4-bit
    // luminance from banding in the skies.
    AnimEncodeOptions options;
    options.blockSize = 2;
    options.dither = false;
    options.rle = AnimEncodeOptions::Rle::Auto;
    try {
        return EncodeAnim(surfaces, options);
    } catch (const std::invalid_argument& e) {
        if (error) *error = e.what();
        return {};
    }
}

std::vector<Canvas> DecodeClip(const std::vector<uint8_t>& anm) {
    CAnim anim;
    if (!anim.Parse(anm.data(), anm.size())) return {};
    std::vector<Canvas> frames;
    Surface picture(anim.Width(), anim.Height());
    for (int f = 0; f < anim.GetFrameCount(); ++f) {
        if (!anim.DrawFrame(picture, 0, f, 1)) return {};
        frames.push_back(Canvas::FromSurface(picture));
    }
    return frames;
}
