/*
 * Reads a clip file into per-frame objects and plays it back. Parse decodes the header and walks
 * the frame records into a new array, which replaces the old frames only when the whole file is
 * accepted; Load adds the checks for playing and says why a file is refused. DrawFrame maps a
 * sub-frame position to a frame and its successor, keeps both decoded in two reusable buffers, and
 * writes a copy or a half or quarter blend into the locked surface.
 */
#include "anim/anim.h"

#include <cstring>

#include "archive/data_source.h"
#include "image/pixel.h"
#include "image/pixel_sse2.h"

namespace {

// Little-endian; callers have checked that four bytes are there.
int32_t ReadInt32(const uint8_t* p) {
    return static_cast<int32_t>(static_cast<uint32_t>(p[0]) | static_cast<uint32_t>(p[1]) << 8 |
                                static_cast<uint32_t>(p[2]) << 16 |
                                static_cast<uint32_t>(p[3]) << 24);
}

// The current frame C a quarter of the way towards the next frame N, three channels at once
// (half way is Average).
inline uint32_t QuarterTowards(uint32_t c, uint32_t n) {
    // Masking with FC clears the two low bits of each channel, so the byte sums cannot carry into
    // the next channel, and the top byte ends up 0. Example channel c = 200, n = 100: (100 + 200)
    // >> 1 = 150, plus 200 is 350, and >> 1 gives 175.
    return ((((n & 0xFCFCFC) + (c & 0xFCFCFC)) >> 1) + (c & 0xFEFEFE)) >> 1;
}

}  // namespace

// Checks only the magic; the word at offset 28 is skipped, and the values are left for the caller
// to validate.
bool ReadAnimHeader(const uint8_t* data, size_t size, AnimHeader* header) {
    if (!data || size < kAnimHeaderSize) return false;
    if (std::memcmp(data, kAnimMagic, sizeof kAnimMagic) != 0) return false;
    header->version = ReadInt32(data + 20);
    header->kind = ReadInt32(data + 24);
    header->width = ReadInt32(data + 32);
    header->height = ReadInt32(data + 36);
    header->frameCount = ReadInt32(data + 40);
    return true;
}

CAnim::~CAnim() {
    Free();
}

// Works on a local clip, so every refusal returns before this object is touched.
Result<void> CAnim::Load(DataSource& data, const std::string& name) {
    auto refuse = [&](const std::string& why) { return Fail(name + ": " + why); };
    const auto file = data.Load(name);
    if (!file) return refuse(file.error());
    CAnim clip;
    if (!clip.Parse(file->data(), file->size()))
        return refuse("not a clip, or its header is damaged");
    if (clip.frameCount_ == 0) return refuse("holds no frames");
    if (clip.firstRefused_ >= 0) {
        return refuse("frame " + std::to_string(clip.firstRefused_) + " of " +
                      std::to_string(clip.frameCount_) + " is damaged");
    }
    // A frame the decoders cannot draw would be skipped every time it is due.
    for (int32_t i = 0; i < clip.frameCount_; ++i) {
        const CYCrCbFrame& frame = *clip.frames_[static_cast<size_t>(i)];
        if (frame.CanDecode()) continue;
        const std::string which =
            "frame " + std::to_string(i) + " of " + std::to_string(clip.frameCount_);
        return refuse(frame.BlockSize() != 2
                          ? which + " has block size " + std::to_string(frame.BlockSize()) +
                                "; clips are drawn with block size 2 only"
                          : which + " is " + std::to_string(frame.Width()) + "x" +
                                std::to_string(frame.Height()) +
                                "; frames need an even width and height");
    }
    // firstRefused_ stays at the -1 that Free sets, which is correct because only a clip without
    // refused records gets this far.
    Free();
    frames_ = std::move(clip.frames_);
    frameCount_ = clip.frameCount_;
    width_ = clip.width_;
    height_ = clip.height_;
    clip.frameCount_ = 0;
    return {};
}

bool CAnim::Parse(const uint8_t* data, size_t size) {
    AnimHeader header;
    if (!ReadAnimHeader(data, size, &header)) return false;
    if (header.version != 1 || header.kind != 1) return false;
    // Every record that is accepted takes at least a frame header; a count beyond that can
    // only come from a damaged file (and would ask for an absurd frame array).
    if (header.frameCount < 0) return false;
    // The drawing buffers are sized from the header: a size no frame can have is damage.
    if (header.width < 1 || header.height < 1 || header.width > kMaxFrameSide ||
        header.height > kMaxFrameSide || int64_t{header.width} * header.height > kMaxFramePixels)
        return false;
    // Each record takes at least kFrameHeaderSize bytes; size >= kAnimHeaderSize is already known,
    // so the subtraction cannot wrap.
    if (static_cast<size_t>(header.frameCount) > (size - kAnimHeaderSize) / kFrameHeaderSize)
        return false;

    // Parse into a new array first, so that a refused file leaves the object as it was.
    std::vector<std::unique_ptr<CYCrCbFrame>> frames;
    frames.reserve(static_cast<size_t>(header.frameCount));
    size_t offset = kAnimHeaderSize;
    int firstRefused = -1;
    for (int32_t i = 0; i < header.frameCount; ++i) {
        auto frame = std::make_unique<CYCrCbFrame>();
        // A frame's Parse returns at most the bytes it was given, so offset never passes size; a
        // refused record returns 0, so the next record is read from the same bytes.
        offset += static_cast<size_t>(frame->Parse(data + offset, size - offset));
        if (!frame->HasPlanes() && firstRefused < 0) firstRefused = i;
        // Only accepted records are checked against the header's size; a refused record keeps
        // whatever size it read.
        if (frame->HasPlanes() &&
            (frame->Width() != header.width || frame->Height() != header.height))
            return false;
        frames.push_back(std::move(frame));
    }

    // Reached only when every record has been walked, so a refused file keeps the old frames.
    Free();
    frames_ = std::move(frames);
    frameCount_ = header.frameCount;
    width_ = header.width;
    height_ = header.height;
    firstRefused_ = firstRefused;
    return true;
}

const CYCrCbFrame* CAnim::Frame(int index) const {
    if (index < 0 || index >= frameCount_) return nullptr;
    return frames_[static_cast<size_t>(index)].get();
}

void CAnim::ReleaseBuffers() {
    currentBuffer_ = {};
    // -1 never matches a real byte size or frame index, so the next DrawFrame reallocates and
    // decodes both buffers.
    currentSize_ = -1;
    currentIndex_ = -1;
    nextBuffer_ = {};
    nextSize_ = -1;
    nextIndex_ = -1;
}

// decodeCount_ and tileSurfaces_ survive.
void CAnim::Free() {
    frames_.clear();
    frameCount_ = 0;
    width_ = -1;
    height_ = -1;
    firstRefused_ = -1;
    ReleaseBuffers();
}

// No bounds checks: DrawFrame passes an index inside the clip and a buffer sized for the chosen
// decoder.
void CAnim::DecodeInto(int index, bool doubling, uint32_t flags, AlignedVector<uint32_t>& buffer) {
    const CYCrCbFrame& frame = *frames_[static_cast<size_t>(index)];
    if (doubling)
        frame.DecodeDouble(buffer.data(), flags);
    else
        frame.Decode(buffer.data(), flags);
    ++decodeCount_;
}

bool CAnim::DrawFrame(Surface& surface, uint32_t flags, int position, int subFrames) {
    const int n = frameCount_;
    if (n <= 0 || subFrames < 1) return false;

    // Example: 3 frames, subFrames 4, total 12; position -1 leaves -1 % 12 = -1, which wraps to
    // 11: sub 3 of frame 2, blending towards frame 0.
    const int64_t total = int64_t{n} * subFrames;
    int64_t pos = position % total;
    if (pos < 0) pos += total;
    const int sub = static_cast<int>(pos % subFrames);
    const int index = static_cast<int>(pos / subFrames);
    const int following = (index + 1) % n;

    const int w = surface.Width();
    const int h = surface.Height();
    const bool doubling = w == 2 * width_ && h == 2 * height_;
    if (!doubling && !(w == width_ && h == height_)) return false;
    if (!frames_[static_cast<size_t>(index)]->CanDecode() ||
        !frames_[static_cast<size_t>(following)]->CanDecode())
        return false;

    const size_t pixels = static_cast<size_t>(w) * static_cast<size_t>(h);
    const int64_t size = static_cast<int64_t>(pixels * sizeof(uint32_t));
    // Compared in bytes, so switching between plain and doubled decoding also reallocates; the
    // index is dropped so that the zeroed buffer is never taken for a frame.
    if (currentSize_ != size) {
        currentBuffer_.assign(pixels, 0u);
        currentSize_ = size;
        currentIndex_ = -1;
    }
    if (nextSize_ != size) {
        nextBuffer_.assign(pixels, 0u);
        nextSize_ = size;
        nextIndex_ = -1;
    }

    // Stepping forward one frame swaps the buffers, so only the new successor is decoded. Example:
    // current 5, next 6; drawing frame 6 swaps them, then frame 7 is decoded into the buffer that
    // held 5.
    if (currentIndex_ != index) {
        if (nextIndex_ == index) {
            std::swap(currentBuffer_, nextBuffer_);
            std::swap(currentIndex_, nextIndex_);
        } else {
            DecodeInto(index, doubling, flags, currentBuffer_);
            currentIndex_ = index;
        }
    }
    if (nextIndex_ != following) {
        DecodeInto(following, doubling, flags, nextBuffer_);
        nextIndex_ = following;
    }

    // A failed lock still leaves both buffers decoded and the cache valid.
    uint32_t* dst = surface.Lock();
    if (!dst) return true;
    const uint32_t* c = currentBuffer_.data();
    const uint32_t* nx = nextBuffer_.data();
    // With four sub-frames, subs 1, 2 and 3 are a quarter, a half and three quarters of the way to
    // the next frame; with two sub-frames, sub 1 is half way.
    if (subFrames == 1 || sub == 0) {
        std::memcpy(dst, c, pixels * sizeof(uint32_t));
    } else if ((subFrames == 2 && sub == 1) || (subFrames == 4 && sub == 2)) {
        BlendHalfPixelsFast(dst, c, nx, pixels);
    } else if (subFrames == 4 && sub == 1) {
        BlendQuarterPixelsFast(dst, c, nx, pixels);
    } else if (subFrames == 4 && sub == 3) {
        // Arguments swapped: the next frame moved a quarter of the way back towards the current
        // one.
        BlendQuarterPixelsFast(dst, nx, c, pixels);
    } else {
        // Sub-frame counts the show never uses: the current frame unblended.
        std::memcpy(dst, c, pixels * sizeof(uint32_t));
    }
    surface.Unlock();
    return true;
}

void BlendHalfPixels(uint32_t* dst, const uint32_t* c, const uint32_t* n, size_t count) {
    for (size_t i = 0; i < count; ++i) dst[i] = Average(c[i], n[i]);
}

void BlendQuarterPixels(uint32_t* dst, const uint32_t* c, const uint32_t* n, size_t count) {
    for (size_t i = 0; i < count; ++i) dst[i] = QuarterTowards(c[i], n[i]);
}

// Both with _mm_avg_epu8 on channels whose low bits are cleared first, so the average's
// rounding never applies: the quarter is the average of c and the average of c and n, each
// cleared of the bits the plain version clears.
void BlendHalfPixelsFast(uint32_t* dst, const uint32_t* c, const uint32_t* n, size_t count) {
    const __m128i fe = Hoisted(_mm_set1_epi32(0xFEFEFE));
    // The plain loop finishes the pixels from the returned index on.
    const size_t i = ForEachFourPixels(
        count, [&](size_t k) { Store4(dst + k, Average4(Load4(c + k), Load4(n + k), fe)); });
    BlendHalfPixels(dst + i, c + i, n + i, count - i);
}

void BlendQuarterPixelsFast(uint32_t* dst, const uint32_t* c, const uint32_t* n, size_t count) {
    const __m128i fe = Hoisted(_mm_set1_epi32(0xFEFEFE));
    const __m128i fc = Hoisted(_mm_set1_epi32(0xFCFCFC));
    const size_t i = ForEachFourPixels(count, [&](size_t k) {
        const __m128i ck = Load4(c + k);
        Store4(dst + k, Average4(Average4(Load4(n + k), ck, fc), ck, fe));
    });
    BlendQuarterPixels(dst + i, c + i, n + i, count - i);
}

// Looks up an exact size; on a miss with four kept, the oldest is destroyed, so a reference
// returned earlier for that size no longer refers to a live surface.
Surface& CAnim::TileSurface(int width, int height) {
    // A few sizes are kept; past them the oldest makes room.
    constexpr size_t kKept = 4;
    for (const std::unique_ptr<Surface>& s : tileSurfaces_)
        if (s->Width() == width && s->Height() == height) return *s;
    if (tileSurfaces_.size() == kKept) tileSurfaces_.erase(tileSurfaces_.begin());
    tileSurfaces_.push_back(std::make_unique<Surface>(width, height));
    return *tileSurfaces_.back();
}
