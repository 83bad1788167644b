// CAnim: one ".anm" clip in memory, its frames kept coded, decoded only while drawing.
//
// File layout (little-endian, signed 32-bit fields):
//   AnimHeader, 44 bytes: magic "Krel Anim-format" + NUL in a 20-byte field, version (1),
//   kind (1), an unused word, width, height, frame count;
//   then frame count records back to back (see ycrcb.h), found only by walking them.
//
// Drawing keeps two buffers of the target's size: currentBuffer with frame currentIndex and
// nextBuffer with frame nextIndex; their blend is written straight into the target. The cache
// is keyed by frame index only; the flags a buffer was decoded with are not remembered.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "anim/ycrcb.h"
#include "base/result.h"
#include "image/surface.h"

struct AnimHeader {
    int32_t version = 0;
    int32_t kind = 0;
    int32_t width = 0;
    int32_t height = 0;
    int32_t frameCount = 0;
};
constexpr size_t kAnimHeaderSize = 44;
constexpr const char kAnimMagic[] = "Krel Anim-format";  // compared with its NUL

// Reads the header; false when fewer than 44 bytes are available or the magic differs.
bool ReadAnimHeader(const uint8_t* data, size_t size, AnimHeader* header);

class DataSource;

class CAnim {
  public:
    CAnim() = default;
    ~CAnim();
    CAnim(const CAnim&) = delete;
    CAnim& operator=(const CAnim&) = delete;

    // The named file from `data`, then Parse, for playing: the clip must also hold at least
    // one frame, every frame record must be sound and every frame drawable (block size 2, even
    // width and height). Otherwise a failure naming the file and why ("burn.anm: frame 3 of 32
    // is damaged"), and the object keeps what it held.
    Result<void> Load(DataSource& data, const std::string& name);
    // Builds the frames from a whole file image of `size` bytes. Refused (false, the object
    // keeps what it held): a short file, wrong magic, version or kind, a header size outside
    // 1..4096 on a side or 2^22 pixels, a negative frame count or more frames than the file
    // could hold, accepted frames of another size than the header's. Refused frame records do
    // not fail the parse (tools inspect such files); those frames are never drawn, and
    // FirstRefusedFrame names the first.
    bool Parse(const uint8_t* data, size_t size);
    // Index of the first refused frame record of the latest accepted Parse, or -1.
    int FirstRefusedFrame() const { return firstRefused_; }

    int GetFrameCount() const { return frameCount_; }
    int Width() const { return width_; }
    int Height() const { return height_; }
    const CYCrCbFrame* Frame(int index) const;

    // Releases the frames and the drawing buffers: back to the empty state.
    void Free();

    // Draws position `position` (in sub-frames, `subFrames` per stored frame; wrapped into
    // the clip) onto a surface of the clip's size or exactly twice it (then DecodeDouble).
    // Draws nothing and returns false when the clip has no frames, a frame needed is not
    // decodable, the surface has another size or subFrames < 1; true otherwise, also when the
    // surface cannot be locked (then nothing is copied).
    bool DrawFrame(Surface& surface, uint32_t flags, int position, int subFrames);

    // Frames decoded by DrawFrame since construction (for tests and benchmarks).
    int64_t DecodeCount() const { return decodeCount_; }
    int CurrentIndex() const { return currentIndex_; }
    int NextIndex() const { return nextIndex_; }

    // A surface of this size to draw the clip into before it is tiled (DrawAnimTiled): the
    // clip keeps the sizes it was drawn at (the show uses one or two), so drawing does not
    // allocate.
    Surface& TileSurface(int width, int height);

  private:
    void DecodeInto(int index, bool doubling, uint32_t flags, AlignedVector<uint32_t>& buffer);
    void ReleaseBuffers();

    std::vector<std::unique_ptr<CYCrCbFrame>> frames_;
    int32_t frameCount_ = 0;
    int32_t width_ = -1;
    int32_t height_ = -1;

    AlignedVector<uint32_t> currentBuffer_;
    int64_t currentSize_ = -1;
    int currentIndex_ = -1;
    AlignedVector<uint32_t> nextBuffer_;
    std::vector<std::unique_ptr<Surface>> tileSurfaces_;
    int64_t nextSize_ = -1;
    int nextIndex_ = -1;

    int64_t decodeCount_ = 0;
    int firstRefused_ = -1;
};

// The sub-frame blends of two decoded frames c and n into dst, count pixels: half way, and a
// quarter of the way from c towards n. The plain loops and SSE2 twins with the same results;
// DrawFrame uses the twins.
void BlendHalfPixels(uint32_t* dst, const uint32_t* c, const uint32_t* n, size_t count);
void BlendQuarterPixels(uint32_t* dst, const uint32_t* c, const uint32_t* n, size_t count);
void BlendHalfPixelsFast(uint32_t* dst, const uint32_t* c, const uint32_t* n, size_t count);
void BlendQuarterPixelsFast(uint32_t* dst, const uint32_t* c, const uint32_t* n, size_t count);
