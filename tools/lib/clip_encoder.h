// The clip encoder: pictures into ".anm" files that CAnim reads.
//
// Each 2x2 block gets the chroma code, and each pixel the 4-bit luminance sample, that bring
// the picture the decoder produces through ColourTable closest to the source (squared RGB
// error). Chroma codes are searched around the block's ideal Cr/Cb; optional error diffusion
// spreads each pixel's remaining luminance error over its unprocessed neighbours (4-bit
// luminance bands badly in gradients otherwise). The luminance plane is run-length coded when
// that is smaller (or always / never).
//
// Invalid input (no frames, frames of different sizes, odd or empty sizes, a block size other
// than 2) throws std::invalid_argument with a message saying what is wrong.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "image/surface.h"

struct AnimEncodeOptions {
    enum class Rle { Auto, On, Off } rle = Rle::Auto;
    bool dither = true;
    int blockSize = 2;  // the decoders handle 2 only
};

// One frame's planes before they are put into a record.
struct EncodedPlanes {
    int width = 0;
    int height = 0;
    std::vector<uint8_t> luma;    // width * height / 2 bytes, high nibble = left pixel
    std::vector<uint8_t> chroma;  // two 12-bit codes per three bytes, big-endian
};

// Chooses codes and samples for one frame (even width and height, at least 2).
EncodedPlanes QuantiseFrame(const Surface& frame, bool dither);

// Run-length codes a luminance plane: fill runs (0x80 | n, value) for 3 or more equal bytes,
// literal runs (n, n bytes) otherwise; n at most 127.
std::vector<uint8_t> RunLengthEncode(const uint8_t* data, size_t size);

// One frame record (header, luminance plane raw or run-length coded, chroma plane).
std::vector<uint8_t> EncodeFrameRecord(const EncodedPlanes& planes, AnimEncodeOptions::Rle rle);

// A whole ".anm" file.
std::vector<uint8_t> EncodeAnim(const std::vector<Surface>& frames,
                                const AnimEncodeOptions& options);
