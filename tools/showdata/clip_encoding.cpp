#include "clip_encoding.h"

#include <stdexcept>

#include "anim/anim.h"
#include "anim/encoder.h"

std::vector<uint8_t> EncodeClip(const std::vector<Canvas>& frames, std::string* error) {
    std::vector<Surface> surfaces;
    surfaces.reserve(frames.size());
    for (const Canvas& c : frames) surfaces.push_back(c.ToSurface());
    // Block size 2 is what the decoders handle; error diffusion keeps the 4-bit luminance
    // from banding in the skies.
    AnimEncodeOptions options;
    options.blockSize = 2;
    options.dither = true;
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
