#include "clip_encoding.h"

#include <cmath>
#include <stdexcept>

#include "anim/anim.h"
#include "lib/clip_encoder.h"
#include "noise.h"

namespace {

// One step of the format's 4-bit luminance in RGB units (16 levels of Y, scaled by 255/219).
constexpr float kLumaStep = 16.0f * 1.16438267f / 255.0f;

// Threshold 0..1 of pixel (x, y): a hash of the position. It never repeats along a row or
// column (an ordered matrix repeats every 4 pixels and shows as a grid of dots, and
// low-discrepancy sequences nearly repeat every few pixels), and it is the same in every
// frame.
float DitherThreshold(int x, int y) {
    return HashUnit(x, y, 0xD17E);
}

// The frame prepared for the format's 16 luminance levels. Brightness between two levels
// is pulled hard towards the nearer one, so flat stretches of sky, tarmac or shadow sit
// exactly on one level, every pixel alike (also alike for the encoder's choice of colour
// per 2 x 2 block), and come out flat. Only a narrow band in the middle of each step,
// where a gradient crosses from one level to the next, is dithered, with a fixed threshold
// per pixel that the encoder rounds. The thresholds stay in place from frame to frame,
// unlike error diffusion, whose grain moves wherever anything in the picture moves.
Surface Dithered(const Canvas& c) {
    Canvas d = c;
    for (int y = 0; y < d.Height(); ++y)
        for (int x = 0; x < d.Width(); ++x) {
            Rgb& p = d.At(x, y);
            const float level = p.Luma() / kLumaStep;
            const float base = std::floor(level), frac = level - base;
            const float pulled = Smoothstep(0.38f, 0.62f, frac);
            // No dither where the pull has settled on a level, all of it mid-step.
            const float weight = Smoothstep(0.0f, 0.2f, std::min(pulled, 1.0f - pulled));
            const float k = (pulled - frac + weight * (DitherThreshold(x, y) - 0.5f)) * kLumaStep;
            p = p + Rgb{k, k, k};
        }
    return d.ToSurface();
}

}  // namespace

Result<std::vector<uint8_t>> EncodeClip(const std::vector<Canvas>& frames) {
    std::vector<Surface> surfaces;
    surfaces.reserve(frames.size());
    for (const Canvas& c : frames) surfaces.push_back(Dithered(c));
    // Block size 2 is what the decoders handle; the threshold dither above keeps the 4-bit
    // luminance from banding in the skies.
    AnimEncodeOptions options;
    options.blockSize = 2;
    options.dither = false;
    options.rle = AnimEncodeOptions::Rle::Auto;
    try {
        return EncodeAnim(surfaces, options);
    } catch (const std::invalid_argument& e) {
        return Fail(e.what());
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
