/*
 * Decodes clip frames: a record header, a luma plane of 4-bit samples (raw or run-length coded)
 * and a chroma plane of packed 12-bit codes, one per 2x2 block. Parse validates the header and
 * sizes and copies both planes out of the record. Decode and DecodeDouble join each luma nibble
 * with its block's chroma code to index a colour table built once. The flags word chooses negative
 * output, luma inversion, grey, fixed or tinted chroma, and swapped chroma halves. DecodeDouble
 * draws at twice the size, interpolating between rows held in per-thread scratch.
 */
#include "anim/ycrcb.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <mutex>

#include "image/pixel.h"
#include "image/pixel_sse2.h"

// Indexed by cr6 << 10 | cb6 << 4 | y4, that is, a 12-bit chroma code times 16 plus a luma nibble;
// each entry is a packed 0xRRGGBB pixel.
uint32_t ColourTable[kColourTableSize];

// Scales luma from its 16-based range, applies the chroma offsets, then clamps each channel to
// 0..255 and rounds, with red in the high byte. Example: y = 16, cb = cr = 128 gives 0; y = 235
// with the same chroma gives 0xFFFFFF.
uint32_t YCrCbToRGB(uint8_t y, uint8_t cb, uint8_t cr) {
    const double yc = (y - 16) * 1.16438267;
    const double u = cb - 128;
    const double v = cr - 128;
    double rgb[3] = {
        yc + 1.596025944 * v,
        yc - 0.391761293 * u - 0.812970298 * v,
        yc + 2.017234949 * u,
    };
    uint32_t pixel = 0;
    for (double c : rgb) {
        if (c > 255) c = 255;
        if (c < 0) c = 0;
        pixel = pixel << 8 | static_cast<uint32_t>(std::floor(c + 0.5));
    }
    return pixel;
}

void BuildColourTable() {
    static std::once_flag built;
    std::call_once(built, [] {
        for (uint32_t cr6 = 0; cr6 < 64; ++cr6)
            for (uint32_t cb6 = 0; cb6 < 64; ++cb6)
                for (uint32_t y4 = 0; y4 < 16; ++y4)
                    ColourTable[cr6 << 10 | cb6 << 4 | y4] =
                        YCrCbToRGB(static_cast<uint8_t>(y4 * 16), static_cast<uint8_t>(cb6 * 4),
                                   static_cast<uint8_t>(cr6 * 4));
    });
}

namespace {

int32_t ReadInt32(const uint8_t* p) {
    return static_cast<int32_t>(static_cast<uint32_t>(p[0]) | static_cast<uint32_t>(p[1]) << 8 |
                                static_cast<uint32_t>(p[2]) << 16 |
                                static_cast<uint32_t>(p[3]) << 24);
}

// Reads the chroma plane as a stream of 12-bit codes, two codes per three bytes, big-endian.
// Returns each code already multiplied by 16 (the row of 16 ColourTable entries it selects).
class ChromaStream {
  public:
    ChromaStream(const uint8_t* data, bool swap) : data_(data), swap_(swap) {}

    // Even codes take a byte plus the high nibble of the next byte and advance one byte; odd codes
    // take that next byte's low nibble plus the byte after it and advance two. Example bytes AB CD
    // EF: codes ABC, then DEF.
    uint32_t Next() {
        uint32_t code;
        if (odd_) {
            code = (data_[0] & 15u) << 8 | data_[1];
            data_ += 2;
        } else {
            code = static_cast<uint32_t>(data_[0]) << 4 | data_[1] >> 4;
            data_ += 1;
        }
        odd_ = !odd_;
        // Exchanges the two 6-bit halves, so Cr and Cb trade places in the table index.
        if (swap_) code = (code & 63) << 6 | code >> 6;
        return code << 4;
    }

  private:
    const uint8_t* data_;
    bool swap_;
    bool odd_ = false;
};

// The per-call settings both decoders derive from the flags word.
struct DecodeSetup {
    uint32_t pixelXor;
    uint8_t lumaXor;
    bool fromStream;
    uint32_t fixedCode;  // x16, when not from the stream
    bool tint;           // DecodeDouble only: mix with the tint code
    uint32_t tintHalf;   // x16, the tint code's halves already halved
};

// Takes the flags' bits from FRAME_TINT_SHIFT upward as a chroma code, already times 16.
uint32_t TintCode16(uint32_t flags) {
    return (flags >> FRAME_TINT_SHIFT) << 4;
}

// One luminance byte under a chroma code (x16) into two pixels.
inline void DecodePair(uint8_t b, uint32_t code, const DecodeSetup& s, uint32_t* out) {
    // The high nibble gives the left pixel and the low nibble the right.
    b ^= s.lumaXor;
    out[0] = ColourTable[code | b >> 4] ^ s.pixelXor;
    out[1] = ColourTable[code | (b & 15)] ^ s.pixelXor;
}

void WidenRow(const uint32_t* p, int width, uint32_t* out) {
    for (int j = 0; j < width; ++j) out[2 * j] = out[2 * j + 1] = p[j];
}

}  // namespace

// smooth(P): each pixel, then the mean of it and its right neighbour; the last pixel twice.
void SmoothRow(const uint32_t* p, int width, uint32_t* out) {
    // Needs width >= 1. Example: [A, B, C] gives A, avg(A,B), B, avg(B,C), C, C.
    for (int j = 0; j < width - 1; ++j) {
        out[2 * j] = p[j];
        out[2 * j + 1] = Average(p[j], p[j + 1]);
    }
    out[2 * width - 2] = out[2 * width - 1] = p[width - 1];
}

// mix(P, Q): the row between two smoothed rows.
void MixRow(const uint32_t* p, const uint32_t* q, int width, uint32_t* out) {
    for (int j = 0; j < width - 1; ++j) {
        out[2 * j] = Average(p[j], q[j]);
        // Odd outputs average the horizontal means of both rows, giving the point between four
        // source pixels.
        out[2 * j + 1] = Average(Average(q[j], q[j + 1]), Average(p[j], p[j + 1]));
    }
    out[2 * width - 2] = out[2 * width - 1] = Average(p[width - 1], q[width - 1]);
}

// Four source pixels j .. j + 3 a step, while pixel j + 4 exists for the right neighbours;
// the output pairs are interleaved with unpacks. The plain loops do the rest of the row.
void SmoothRowFast(const uint32_t* p, int width, uint32_t* out) {
    const __m128i fe = Hoisted(_mm_set1_epi32(0xFEFEFE));
    int j = 0;
    // j + 4 < width keeps the p + j + 1 load inside the row and leaves 1 to 4 pixels for the plain
    // loop, which also writes the duplicated last pair.
    for (; j + 4 < width; j += 4) {
        const __m128i a = Load4(p + j);
        const __m128i mean = Average4(a, Load4(p + j + 1), fe);
        Store4(out + 2 * j, _mm_unpacklo_epi32(a, mean));
        Store4(out + 2 * j + 4, _mm_unpackhi_epi32(a, mean));
    }
    SmoothRow(p + j, width - j, out + 2 * j);
}

void MixRowFast(const uint32_t* p, const uint32_t* q, int width, uint32_t* out) {
    const __m128i fe = Hoisted(_mm_set1_epi32(0xFEFEFE));
    int j = 0;
    for (; j + 4 < width; j += 4) {
        const __m128i pa = Load4(p + j);
        const __m128i qa = Load4(q + j);
        const __m128i even = Average4(pa, qa, fe);
        const __m128i odd =
            Average4(Average4(qa, Load4(q + j + 1), fe), Average4(pa, Load4(p + j + 1), fe), fe);
        Store4(out + 2 * j, _mm_unpacklo_epi32(even, odd));
        Store4(out + 2 * j + 4, _mm_unpackhi_epi32(even, odd));
    }
    MixRow(p + j, q + j, width - j, out + 2 * j);
}

// Fields sit at fixed little-endian offsets 20 to 52; only the magic is checked here.
bool ReadFrameHeader(const uint8_t* record, size_t available, FrameHeader* header) {
    if (!record || available < kFrameHeaderSize) return false;
    if (std::memcmp(record, kFrameMagic, sizeof kFrameMagic) != 0) return false;
    header->version = ReadInt32(record + 20);
    header->flags = static_cast<uint32_t>(ReadInt32(record + 24));
    header->width = ReadInt32(record + 28);
    header->height = ReadInt32(record + 32);
    header->blockSize = ReadInt32(record + 36);
    header->lumaBits = ReadInt32(record + 40);
    header->crBits = ReadInt32(record + 44);
    header->cbBits = ReadInt32(record + 48);
    header->recordSize = ReadInt32(record + 52);
    return true;
}

int64_t LumaPlaneSize(int64_t width, int64_t height) {
    return width * height / 2;
}

// One 12-bit code per block, 1.5 bytes each, truncated; partial blocks at the edges are not
// counted. Example: 320x200 with block 2 gives 16000 blocks and 24000 bytes.
int64_t ChromaPlaneSize(int64_t width, int64_t height, int64_t blockSize) {
    if (blockSize <= 0) return 0;
    return ((height / blockSize) * (width / blockSize) * 3) / 2;
}

// A control byte with the top bit set repeats the next byte (control & 0x7F) times; otherwise it
// copies that many following bytes. Returns the bytes written and leaves the rest of dst as it
// was. Example: 83 41 02 61 62 gives 41 41 41 61 62.
size_t RunLengthDecode(const uint8_t* src, size_t srcSize, uint8_t* dst, size_t dstSize) {
    size_t in = 0;
    size_t out = 0;
    while (in < srcSize && out < dstSize) {
        const uint8_t control = src[in++];
        if (control & 0x80) {
            if (in >= srcSize) break;
            const uint8_t value = src[in++];
            const size_t n = std::min<size_t>(control & 0x7F, dstSize - out);
            std::memset(dst + out, value, n);
            out += n;
        } else {
            // in then advances by the full count even when the copy is cut short; that only
            // happens when in reaches srcSize or out reaches dstSize, so the loop ends.
            const size_t n = std::min({static_cast<size_t>(control), srcSize - in, dstSize - out});
            std::memcpy(dst + out, src + in, n);
            in += control;
            out += n;
        }
    }
    return out;
}

CYCrCbFrame::CYCrCbFrame() {
    BuildColourTable();
}

int CYCrCbFrame::Parse(const uint8_t* record, size_t available) {
    // A refused record leaves no planes behind, not even those of an earlier record.
    luma_.clear();
    chroma_.clear();
    parsed_ = false;
    FrameHeader h;
    if (!ReadFrameHeader(record, available, &h)) return 0;
    const uint32_t recordFlags = h.flags & 0xFF;
    if (recordFlags & kFrameReserved) return 0;
    if (h.version != 1) return 0;
    width_ = h.width;
    height_ = h.height;
    blockSize_ = h.blockSize;
    lumaBits_ = h.lumaBits;
    crBits_ = h.crBits;
    cbBits_ = h.cbBits;
    if (lumaBits_ != 4 || crBits_ != 6 || cbBits_ != crBits_) return 0;

    // Damaged sizes: refuse rather than allocate or read past the record.
    if (width_ <= 0 || height_ <= 0 || blockSize_ <= 0) return 0;
    if (width_ > kMaxFrameSide || height_ > kMaxFrameSide) return 0;
    if (int64_t{width_} * height_ > kMaxFramePixels) return 0;
    const int64_t lumaSize = LumaPlaneSize(width_, height_);
    const int64_t chromaSize = ChromaPlaneSize(width_, height_, blockSize_);
    // available is clamped to INT32_MAX so that it compares with the 32-bit record size, and the
    // returned length fits an int.
    const int64_t avail = static_cast<int64_t>(std::min<size_t>(available, INT32_MAX));

    int64_t chromaStart;
    // Run-length records store their total size; the chroma plane is the last chromaSize bytes,
    // and the coded luma fills the space between the header and the chroma.
    if (recordFlags & kFrameRunLength) {
        chromaStart = int64_t{h.recordSize} - chromaSize;
        if (chromaStart < static_cast<int64_t>(kFrameHeaderSize) || h.recordSize > avail) return 0;
    } else {
        // Raw records hold the header, luma plane and chroma plane back to back.
        chromaStart = static_cast<int64_t>(kFrameHeaderSize) + lumaSize;
        if (chromaStart + chromaSize > avail) return 0;
    }

    // Assigned zeroed, so a run-length luma that decodes short stays 0 past its end.
    luma_.assign(static_cast<size_t>(lumaSize), 0);
    // One spare zero byte: an odd number of codes ends on half of a three-byte pair.
    chroma_.assign(static_cast<size_t>(chromaSize) + 1, 0);
    if (recordFlags & kFrameRunLength) {
        RunLengthDecode(record + kFrameHeaderSize,
                        static_cast<size_t>(chromaStart) - kFrameHeaderSize, luma_.data(),
                        luma_.size());
    } else if (lumaSize > 0) {
        std::memcpy(luma_.data(), record + kFrameHeaderSize, static_cast<size_t>(lumaSize));
    }
    if (chromaSize > 0)
        std::memcpy(chroma_.data(), record + chromaStart, static_cast<size_t>(chromaSize));
    parsed_ = true;
    // The record's length, which lets the clip walk step to the next record; it is never more than
    // avail.
    return static_cast<int>(chromaStart + chromaSize);
}

bool CYCrCbFrame::CanDecode() const {
    return parsed_ && blockSize_ == 2 && width_ >= 2 && height_ >= 2 && width_ % 2 == 0 &&
           height_ % 2 == 0;
}

void CYCrCbFrame::Decode(uint32_t* dst, uint32_t flags) const {
    if (!CanDecode() || !dst) return;
    DecodeSetup s{};
    // Negative inverts the three colour bytes after the lookup; luma inversion flips each nibble
    // before it.
    s.pixelXor = (flags & FRAME_NEGATIVE) ? 0xFFFFFFu : 0u;
    s.lumaXor = (flags & FRAME_INVERT_LUMA) ? 0xFF : 0;
    // Grey or tint replaces every block's code with one fixed code, grey taking precedence; the
    // stream is then not read.
    s.fromStream = !(flags & (FRAME_GREY | FRAME_TINT));
    s.fixedCode = (flags & FRAME_GREY) ? kGreyChroma << 4 : TintCode16(flags);
    ChromaStream stream(chroma_.data(), (flags & FRAME_SWAP_CHROMA) != 0);

    const int blocksAcross = width_ / 2;
    const int blocksDown = height_ / 2;
    const size_t rowBytes = static_cast<size_t>(width_) / 2;
    // Block row k covers frame rows 2k and 2k + 1; each block reads one code and one luma byte
    // from each of those rows.
    for (int k = 0; k < blocksDown; ++k) {
        const uint8_t* l0 = luma_.data() + static_cast<size_t>(2 * k) * rowBytes;
        const uint8_t* l1 = l0 + rowBytes;
        uint32_t* d0 = dst + static_cast<size_t>(2 * k) * width_;
        uint32_t* d1 = d0 + width_;
        for (int i = 0; i < blocksAcross; ++i) {
            const uint32_t code = s.fromStream ? stream.Next() : s.fixedCode;
            DecodePair(l0[i], code, s, d0 + 2 * i);
            DecodePair(l1[i], code, s, d1 + 2 * i);
        }
    }
}

void CYCrCbFrame::DecodeDouble(uint32_t* dst, uint32_t flags) const {
    if (!CanDecode() || !dst) return;
    DecodeSetup s{};
    s.pixelXor = (flags & FRAME_NEGATIVE) ? 0xFFFFFFu : 0u;
    s.lumaXor = (flags & FRAME_INVERT_LUMA) ? 0xFF : 0;
    s.fromStream = !(flags & (FRAME_GREY | FRAME_FIXED_CHROMA));
    s.fixedCode = (flags & FRAME_GREY) ? kGreyChroma << 4 : TintCode16(flags);
    s.tint = (flags & FRAME_TINT) != 0;
    // Halves each 6-bit half of the tint code: >> 1 then 0x7DF0 drops the bit that fell from the
    // Cr half into the Cb half, along with the Cb half's low bit.
    s.tintHalf = (TintCode16(flags) >> 1) & 0x7DF0;
    ChromaStream stream(chroma_.data(), (flags & FRAME_SWAP_CHROMA) != 0);

    const int w = width_;
    const int blocksAcross = w / 2;
    const int blocksDown = height_ / 2;
    const size_t rowBytes = static_cast<size_t>(w) / 2;
    const size_t outWidth = static_cast<size_t>(2 * w);

    // Four scratch rows, kept per thread so that decoding allocates only when a wider frame
    // than ever before comes along.
    thread_local std::vector<uint32_t> scratch;
    if (scratch.size() < 4 * static_cast<size_t>(w)) scratch.resize(4 * static_cast<size_t>(w));
    uint32_t* oldA = scratch.data();
    uint32_t* oldB = oldA + w;
    uint32_t* newA = oldB + w;
    uint32_t* newB = newA + w;
    // Zeroes the previous pair, which feeds the first four output rows.
    std::fill(oldA, oldA + 2 * static_cast<size_t>(w), 0u);

    for (int k = 0; k < blocksDown; ++k) {
        // Frame rows 2k + 1 and 2k + 2 under the codes of block row k; row `height` does not
        // exist and its scratch row is never shown.
        const int rowA = 2 * k + 1;
        const bool haveB = 2 * k + 2 < height_;
        const uint8_t* la = luma_.data() + static_cast<size_t>(rowA) * rowBytes;
        const uint8_t* lb = la + rowBytes;
        for (int i = 0; i < blocksAcross; ++i) {
            uint32_t code = s.fromStream ? stream.Next() : s.fixedCode;
            // Two halved halves still fit 6 bits, so the code is the per-half mean of tint and
            // chroma, rounded down. Example: Cr 10 and 30, Cb 20 and 41 give Cr 5 + 15 = 20 and Cb
            // 10 + 20 = 30.
            if (s.tint) code = s.tintHalf + ((code >> 1) & 0x7DF0);
            DecodePair(la[i], code, s, newA + 2 * i);
            if (haveB) DecodePair(lb[i], code, s, newB + 2 * i);
        }

        uint32_t* out = dst + static_cast<size_t>(4 * k) * outWidth;
        if (flags & FRAME_BLOCKY) {
            WidenRow(oldA, w, out);
            WidenRow(oldA, w, out + outWidth);
            WidenRow(oldB, w, out + 2 * outWidth);
            WidenRow(oldB, w, out + 3 * outWidth);
        } else {
            // Output rows 4k to 4k + 3 come from the pair decoded one step earlier (zero at k = 0)
            // and, for the last row, from the first row just decoded.
            SmoothRowFast(oldA, w, out);
            MixRowFast(oldA, oldB, w, out + outWidth);
            SmoothRowFast(oldB, w, out + 2 * outWidth);
            MixRowFast(oldB, newA, w, out + 3 * outWidth);
        }
        std::swap(oldA, newA);
        std::swap(oldB, newB);
    }
}
