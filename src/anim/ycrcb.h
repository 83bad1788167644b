// YCrCb frames: 4-bit luminance per pixel, one 12-bit chroma code (Cr6:Cb6) per 2x2 block,
// turned into 0x00RRGGBB pixels through ColourTable.
//
// A frame record (56-byte header, luminance plane raw or run-length coded, chroma plane raw)
// is parsed by CYCrCbFrame::Parse; the decoders read only the frame's own planes and the
// table and write nothing but the destination.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

// Decode flags. The tint code (a 12-bit chroma code) rides in bits 20-31.
constexpr uint32_t FRAME_NEGATIVE = 0x01;      // every output pixel XOR 0xFFFFFF
constexpr uint32_t FRAME_INVERT_LUMA = 0x02;   // luminance sample y becomes 15 - y
constexpr uint32_t FRAME_GREY = 0x04;          // chroma code 0x7DF (Cr6 = Cb6 = 31)
constexpr uint32_t FRAME_BLOCKY = 0x08;        // DecodeDouble: 2x2 squares, no smoothing
constexpr uint32_t FRAME_SWAP_CHROMA = 0x10;   // Cr and Cb halves of stored codes exchanged
constexpr uint32_t FRAME_TINT = 0x20;          // Decode: tint code; DecodeDouble: half tint
constexpr uint32_t FRAME_FIXED_CHROMA = 0x40;  // DecodeDouble: tint code
constexpr int FRAME_TINT_SHIFT = 20;

// The grey chroma code: Cr6 = Cb6 = 31 (one step below neutral, so greys are faintly green).
constexpr uint32_t kGreyChroma = 0x7DF;

// Builds a tint code into a flags word: Cr6 in bits 26-31, Cb6 in bits 20-25.
constexpr uint32_t TintFlags(uint32_t cr6, uint32_t cb6) {
    return ((cr6 & 63) << 26) | ((cb6 & 63) << FRAME_TINT_SHIFT);
}

// One conversion, in double precision with the decoder's constants; clamps, then rounds.
uint32_t YCrCbToRGB(uint8_t y, uint8_t cb, uint8_t cr);

// ColourTable[(Cr6 << 10) | (Cb6 << 4) | Y4] = YCrCbToRGB(Y4 * 16, Cb6 * 4, Cr6 * 4):
// 65536 pixels (256 KiB), process lifetime. A chroma code c selects the 16 entries from c * 16.
constexpr size_t kColourTableSize = 65536;
extern uint32_t ColourTable[kColourTableSize];
// Fills ColourTable; only the first call in the process does the work (thread-safe).
void BuildColourTable();

// The frame record's fixed header (56 bytes, little-endian 32-bit fields).
struct FrameHeader {
    uint32_t flags = 0;  // only the lowest byte is meaningful
    int32_t version = 0;
    int32_t width = 0;
    int32_t height = 0;
    int32_t blockSize = 0;
    int32_t lumaBits = 0;
    int32_t crBits = 0;
    int32_t cbBits = 0;
    int32_t recordSize = 0;
};
constexpr size_t kFrameHeaderSize = 56;
constexpr const char kFrameMagic[] = "Krel YCrCb Format";  // compared with its NUL
constexpr uint32_t kFrameRunLength = 0x01;                 // record flag: luma plane is RLE
constexpr uint32_t kFrameReserved = 0x02;                  // record flag: refused when set

// Largest frame the parser accepts (the show's clips are 160x100); keeps a damaged record
// from asking for an absurd allocation.
constexpr int kMaxFrameSide = 4096;
constexpr int64_t kMaxFramePixels = int64_t{1} << 22;

// Reads the header of a record; false when fewer than 56 bytes are available or the magic
// differs. Nothing else is checked.
bool ReadFrameHeader(const uint8_t* record, size_t available, FrameHeader* header);

// Plane sizes of a frame (integer divisions in this order); 0 for a non-positive block size.
int64_t LumaPlaneSize(int64_t width, int64_t height);
int64_t ChromaPlaneSize(int64_t width, int64_t height, int64_t blockSize);

// Expands the run-length coded luminance plane: a control byte with the top bit set repeats
// the next byte (control & 0x7F) times, one with it clear copies the next (control) bytes.
// Stops when dst is full (a longer run is cut) or the coded bytes end (a run that would read
// past them is cut too). Returns the number of bytes written.
size_t RunLengthDecode(const uint8_t* src, size_t srcSize, uint8_t* dst, size_t dstSize);

// The rows of the doubled picture, width >= 1 source pixels into 2 * width: smooth(P) is each
// pixel followed by the mean of it and its right neighbour (the last pixel twice); mix(P, Q)
// is the row between smooth(P) and smooth(Q). The plain loops and SSE2 twins with the same
// results; DecodeDouble uses the twins.
void SmoothRow(const uint32_t* p, int width, uint32_t* out);
void MixRow(const uint32_t* p, const uint32_t* q, int width, uint32_t* out);
void SmoothRowFast(const uint32_t* p, int width, uint32_t* out);
void MixRowFast(const uint32_t* p, const uint32_t* q, int width, uint32_t* out);

class CYCrCbFrame {
  public:
    CYCrCbFrame();

    // Fills the frame from one record of at most `available` bytes and returns the number of
    // bytes the record occupies, or 0 when it is refused (then the frame keeps no planes).
    int Parse(const uint8_t* record, size_t available);

    // dst holds width x height pixels. Every pixel is written when CanDecode(), none otherwise.
    void Decode(uint32_t* dst, uint32_t flags) const;
    // dst holds 2 width x 2 height pixels, built with a lag of one frame row (frame row 0 is
    // never shown, the top output rows are black). Every pixel is written when CanDecode(),
    // none otherwise.
    void DecodeDouble(uint32_t* dst, uint32_t flags) const;

    // True when the frame holds planes the decoders handle: block size 2, even positive size.
    bool CanDecode() const;
    bool HasPlanes() const { return parsed_; }
    int Width() const { return width_; }
    int Height() const { return height_; }
    int BlockSize() const { return blockSize_; }
    const std::vector<uint8_t>& Luma() const { return luma_; }
    // The chroma plane as stored (ChromaPlaneSize bytes; the buffer may hold one more zero
    // byte so that an odd number of codes never reads outside it).
    const std::vector<uint8_t>& Chroma() const { return chroma_; }

  private:
    std::vector<uint8_t> luma_;
    std::vector<uint8_t> chroma_;
    int32_t width_ = 0;
    int32_t height_ = 0;
    int32_t blockSize_ = 0;
    int32_t lumaBits_ = 0;
    int32_t crBits_ = 0;
    int32_t cbBits_ = 0;
    bool parsed_ = false;
};
