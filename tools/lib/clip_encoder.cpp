/*
 * Turns frames of 32-bit RGB pixels into ".anm" bytes: EncodeAnim checks the frames, writes the
 * file header and appends one record per frame, each built by QuantiseFrame and then
 * EncodeFrameRecord. QuantiseFrame walks the 2x2 blocks in row order. For each block it picks a
 * 12-bit chroma code by trying codes near the block's ideal Cr/Cb against the 4096-entry table
 * that CodeTable builds once from ColourTable, then picks each pixel's 4-bit luminance sample
 * under that code. EncodeFrameRecord may run-length code the luminance plane with RunLengthEncode.
 * Each frame is quantised on its own, so diffused error never carries from one frame to the next.
 */
#include "lib/clip_encoder.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <memory>
#include <mutex>
#include <stdexcept>
#include <string>

#include "anim/anim.h"
#include "anim/ycrcb.h"

namespace {

// The 16 colours a chroma code can show, per channel, plus each colour's squared length:
// |E - t|^2 = |E|^2 - 2 E.t + |t|^2, and |t|^2 is the same for every candidate.
struct alignas(64) CodeColours {
    float r[16];
    float g[16];
    float b[16];
    float norm[16];
};

// Built on the first call under std::call_once, so concurrent first callers wait and all share one
// table; BuildColourTable runs first because the loop reads ColourTable. Entry c holds the colours
// ColourTable gives at index c << 4 | y for samples y = 0..15; for example, code 0x801 with sample
// 3 reads index 0x8013.
const CodeColours* CodeTable() {
    static std::unique_ptr<CodeColours[]> table;
    static std::once_flag built;
    std::call_once(built, [] {
        BuildColourTable();
        table = std::make_unique<CodeColours[]>(4096);
        for (size_t c = 0; c < 4096; ++c) {
            for (size_t y = 0; y < 16; ++y) {
                const uint32_t p = ColourTable[c << 4 | y];
                const float r = static_cast<float>(p >> 16 & 255);
                const float g = static_cast<float>(p >> 8 & 255);
                const float b = static_cast<float>(p & 255);
                table[c].r[y] = r;
                table[c].g[y] = g;
                table[c].b[y] = b;
                table[c].norm[y] = r * r + g * g + b * b;
            }
        }
    });
    return table.get();
}

// Squared error of the best of a code's 16 colours for target t, less |t|^2.
inline float BestScore(const CodeColours& c, float tr, float tg, float tb) {
    // Each score is |colour|^2 - 2 colour.t, the squared distance less |t|^2. The three loops then
    // halve the 16 scores pairwise (16 to 8 to 4 to 2), and the return takes the last minimum.
    // Dropping |t|^2 is harmless because the caller only compares sums over the same targets
    // across codes.
    float s[16];
    for (int y = 0; y < 16; ++y)
        s[y] = c.norm[y] - 2.0f * (c.r[y] * tr + c.g[y] * tg + c.b[y] * tb);
    for (int y = 0; y < 8; ++y) s[y] = s[y + 8] < s[y] ? s[y + 8] : s[y];
    for (int y = 0; y < 4; ++y) s[y] = s[y + 4] < s[y] ? s[y + 4] : s[y];
    for (int y = 0; y < 2; ++y) s[y] = s[y + 2] < s[y] ? s[y + 2] : s[y];
    return s[1] < s[0] ? s[1] : s[0];
}

// Computes the same score as BestScore but returns the sample index instead; the strict < keeps
// the lowest sample on a tie.
inline int BestLuma(const CodeColours& c, float tr, float tg, float tb) {
    int best = 0;
    float bestScore = std::numeric_limits<float>::max();
    for (int y = 0; y < 16; ++y) {
        const float s = c.norm[y] - 2.0f * (c.r[y] * tr + c.g[y] * tg + c.b[y] * tb);
        if (s < bestScore) {
            bestScore = s;
            best = y;
        }
    }
    return best;
}

// Codes within this distance (in Cr6 and Cb6) of the block's ideal chroma are tried.
constexpr int kSearchRadius = 2;
// Diffused error may push a target this far outside 0..255, no further.
constexpr float kTargetMin = -48.0f;
constexpr float kTargetMax = 303.0f;

// BT.601 weights; the diffused error is measured in this luminance only, so colour error is never
// spread.
inline float Luminance(float r, float g, float b) {
    return 0.299f * r + 0.587f * g + 0.114f * b;
}

// Writes little-endian, so 0x01020304 goes out as 04 03 02 01; out must already reach offset + 3.
void PutInt32(std::vector<uint8_t>& out, size_t offset, int32_t value) {
    const uint32_t v = static_cast<uint32_t>(value);
    for (int i = 0; i < 4; ++i)
        out[offset + static_cast<size_t>(i)] = static_cast<uint8_t>(v >> (8 * i));
}

// Even sides are needed because the frame is cut into whole 2x2 blocks. The area is multiplied in
// int64_t so two large sides cannot overflow int before the comparison.
void CheckFrameSize(int width, int height) {
    if (width < 2 || height < 2 || width % 2 != 0 || height % 2 != 0)
        throw std::invalid_argument("frame size " + std::to_string(width) + "x" +
                                    std::to_string(height) +
                                    " is not a positive multiple of 2 in both directions");
    if (width > kMaxFrameSide || height > kMaxFrameSide ||
        int64_t{width} * height > kMaxFramePixels)
        throw std::invalid_argument("frame size " + std::to_string(width) + "x" +
                                    std::to_string(height) + " is too large");
}

}  // namespace

EncodedPlanes QuantiseFrame(const Surface& frame, bool dither) {
    const int w = frame.Width();
    const int h = frame.Height();
    CheckFrameSize(w, h);
    const CodeColours* codes = CodeTable();

    EncodedPlanes out;
    out.width = w;
    out.height = h;
    out.luma.assign(static_cast<size_t>(LumaPlaneSize(w, h)), 0);
    // One spare byte past the plane: with an odd block count the last code is written as the first
    // of a pair, and the pair's second byte has somewhere to land until the resize at the end
    // drops it.
    out.chroma.assign(static_cast<size_t>(ChromaPlaneSize(w, h, 2)) + 1, 0);

    // Luminance error carried to each pixel (RGB units, added to all three channels).
    std::vector<float> carried(dither ? static_cast<size_t>(w) * h : 0, 0.0f);
    const uint32_t* src = frame.Pixels();
    const size_t blocks = static_cast<size_t>(w / 2) * static_cast<size_t>(h / 2);
    // A 6x2 frame, for example, has 3 blocks, so block 2 gets the restricted search below.
    const size_t lastOddBlock = blocks % 2 ? blocks - 1 : blocks;  // == blocks: none
    size_t block = 0;
    for (int by = 0; by < h; by += 2) {
        for (int bx = 0; bx < w; bx += 2, ++block) {
            // Pixels in the order they are finished: (0,0), (1,0), (0,1), (1,1).
            const size_t idx[4] = {
                static_cast<size_t>(by) * w + bx, static_cast<size_t>(by) * w + bx + 1,
                static_cast<size_t>(by + 1) * w + bx, static_cast<size_t>(by + 1) * w + bx + 1};
            float t[4][3];
            float sum[3] = {0, 0, 0};
            for (int i = 0; i < 4; ++i) {
                const uint32_t p = src[idx[i]];
                const float e = dither ? carried[idx[i]] : 0.0f;
                const float rgb[3] = {static_cast<float>(p >> 16 & 255),
                                      static_cast<float>(p >> 8 & 255),
                                      static_cast<float>(p & 255)};
                for (int k = 0; k < 3; ++k) {
                    // Targets include the error carried so far, clamped so accumulated error
                    // cannot run away. Sum takes the raw pixels, so the ideal chroma ignores
                    // dithering.
                    t[i][k] = std::clamp(rgb[k] + e, kTargetMin, kTargetMax);
                    sum[k] += rgb[k];
                }
            }

            // The block's ideal chroma (the inverse of the decoder's conversion), as 6 bits.
            const float r = sum[0] * 0.25f, g = sum[1] * 0.25f, b = sum[2] * 0.25f;
            // The Cb and Cr coefficients each sum to zero, so a grey block (r = g = b) gives 128
            // and a 6-bit value of 32. Rounding and clamping keep both in 0..63.
            const float cb = 128.0f + (-37.797f * r - 74.203f * g + 112.0f * b) / 255.0f;
            const float cr = 128.0f + (112.0f * r - 93.786f * g - 18.214f * b) / 255.0f;
            const int cb6 = std::clamp(static_cast<int>(std::lround(cb / 4.0f)), 0, 63);
            const int cr6 = std::clamp(static_cast<int>(std::lround(cr / 4.0f)), 0, 63);

            uint32_t bestCode = 0;
            float bestCost = std::numeric_limits<float>::max();
            // Codes hold Cr6 in the top six bits and Cb6 in the low six. Neighbours off the 0..63
            // grid are skipped, and a tie keeps the code tried first.
            auto tryCode = [&](int crc, int cbc) {
                if (crc < 0 || crc > 63 || cbc < 0 || cbc > 63) return;
                const uint32_t code = static_cast<uint32_t>(crc << 6 | cbc);
                const CodeColours& c = codes[code];
                float cost = 0.0f;
                for (int i = 0; i < 4; ++i) cost += BestScore(c, t[i][0], t[i][1], t[i][2]);
                if (cost < bestCost) {
                    bestCost = cost;
                    bestCode = code;
                }
            };
            // At most 25 codes are tried (5 x 5 around cr6, cb6). The last odd block tries at most
            // 20, whose Cb is 0, 16, 32 or 48 whatever cb6 was.
            for (int dr = -kSearchRadius; dr <= kSearchRadius; ++dr) {
                if (block == lastOddBlock) {
                    // Only the code's top byte is stored: its low four bits (of Cb) read as 0.
                    for (int cbc = 0; cbc < 64; cbc += 16) tryCode(cr6 + dr, cbc);
                } else {
                    for (int db = -kSearchRadius; db <= kSearchRadius; ++db)
                        tryCode(cr6 + dr, cb6 + db);
                }
            }

            // Samples under the chosen code, each pixel's luminance error spread over the
            // pixels not yet finished (Floyd-Steinberg weights; the down-left share of the
            // block's first pixel, already finished, goes straight down instead).
            const CodeColours& c = codes[bestCode];
            int y4[4];
            for (int i = 0; i < 4; ++i) {
                float tr = t[i][0], tg = t[i][1], tb = t[i][2];
                if (dither) {
                    // Error from earlier pixels of this block arrived after t was taken.
                    const uint32_t p = src[idx[i]];
                    const float e = carried[idx[i]];
                    tr = std::clamp(static_cast<float>(p >> 16 & 255) + e, kTargetMin, kTargetMax);
                    tg = std::clamp(static_cast<float>(p >> 8 & 255) + e, kTargetMin, kTargetMax);
                    tb = std::clamp(static_cast<float>(p & 255) + e, kTargetMin, kTargetMax);
                }
                y4[i] = BestLuma(c, tr, tg, tb);
                if (!dither) continue;
                // Target luminance minus the chosen colour's luminance, so a pixel rendered too
                // dark pushes its neighbours brighter.
                const float err =
                    Luminance(tr, tg, tb) - Luminance(c.r[y4[i]], c.g[y4[i]], c.b[y4[i]]);
                const int x = bx + (i & 1);
                const int yy = by + (i >> 1);
                auto spread = [&](int dx, int dy, float weight) {
                    const int nx = x + dx, ny = yy + dy;
                    // Shares falling left of, right of or below the frame are dropped, so edge
                    // pixels pass on less than their whole error. dy is never negative, so no top
                    // check is needed.
                    if (nx < 0 || nx >= w || ny >= h) return;
                    carried[static_cast<size_t>(ny) * w + nx] += err * weight;
                };
                spread(1, 0, 7.0f / 16);
                // Pixel 0's right, down and down-right shares reach pixels 1, 2 and 3 of this same
                // block. Its down-left neighbour belongs to the previous block, which is already
                // written, so that 3/16 joins the 5/16 going straight down.
                if (i == 0) {
                    spread(0, 1, 8.0f / 16);
                } else {
                    spread(-1, 1, 3.0f / 16);
                    spread(0, 1, 5.0f / 16);
                }
                spread(1, 1, 1.0f / 16);
            }
            // Each luminance row holds w / 2 bytes, one per pixel pair; with w = 4, the block at
            // bx = 2, by = 2 writes bytes 5 (row 2) and 7 (row 3).
            const size_t row0 = static_cast<size_t>(by) * (w / 2) + bx / 2;
            const size_t row1 = row0 + static_cast<size_t>(w / 2);
            out.luma[row0] = static_cast<uint8_t>(y4[0] << 4 | y4[1]);
            out.luma[row1] = static_cast<uint8_t>(y4[2] << 4 | y4[3]);

            // Two codes per three bytes, big-endian.
            const size_t pair = block / 2 * 3;
            // Codes 0xABC (even block) and 0xDEF (odd block) give bytes AB, CD, EF. The odd block
            // ORs its top nibble into the byte the even block started, so the even block must be
            // written first.
            if (block % 2 == 0) {
                out.chroma[pair] = static_cast<uint8_t>(bestCode >> 4);
                out.chroma[pair + 1] = static_cast<uint8_t>((bestCode & 15) << 4);
            } else {
                out.chroma[pair + 1] |= static_cast<uint8_t>(bestCode >> 8);
                out.chroma[pair + 2] = static_cast<uint8_t>(bestCode & 255);
            }
        }
    }
    // An odd number of blocks ends on half of a three-byte pair; the format keeps whole bytes
    // only (the last code was chosen with its low four bits 0).
    out.chroma.resize(static_cast<size_t>(ChromaPlaneSize(w, h, 2)));
    return out;
}

// A count byte below 0x80 starts a literal run, and one with the high bit set starts a fill run;
// for example, 05 05 05 05 07 becomes 84 05 01 07. The reserve covers the all-literal worst case
// of one count byte per 127 bytes.
std::vector<uint8_t> RunLengthEncode(const uint8_t* data, size_t size) {
    std::vector<uint8_t> out;
    out.reserve(size + size / 64 + 2);
    size_t i = 0;
    size_t literalStart = 0;
    // Emits the pending span from literalStart to end in chunks of at most 127 bytes, each behind
    // its count byte; an empty span emits nothing.
    auto flushLiteral = [&](size_t end) {
        while (literalStart < end) {
            const size_t n = std::min<size_t>(end - literalStart, 127);
            out.push_back(static_cast<uint8_t>(n));
            out.insert(out.end(), data + literalStart, data + literalStart + n);
            literalStart += n;
        }
    };
    while (i < size) {
        size_t run = 1;
        while (i + run < size && run < 127 && data[i + run] == data[i]) ++run;
        // Runs of one or two equal bytes stay in the pending literal span, since a fill pair would
        // not be shorter. A run of 200 equal bytes becomes FF v then C9 v, because the count stops
        // at 127.
        if (run >= 3) {
            flushLiteral(i);
            out.push_back(static_cast<uint8_t>(0x80 | run));
            out.push_back(data[i]);
            i += run;
            literalStart = i;
        } else {
            i += run;
        }
    }
    flushLiteral(size);
    return out;
}

// Auto keeps the run-length form only when it is strictly smaller than the raw plane, On keeps it
// even when larger, and Off never computes it. The field at offset 24 tells the decoder which form
// follows.
std::vector<uint8_t> EncodeFrameRecord(const EncodedPlanes& planes, AnimEncodeOptions::Rle rle) {
    std::vector<uint8_t> coded;
    bool useRle = false;
    if (rle != AnimEncodeOptions::Rle::Off) {
        coded = RunLengthEncode(planes.luma.data(), planes.luma.size());
        useRle = rle == AnimEncodeOptions::Rle::On || coded.size() < planes.luma.size();
    }
    const std::vector<uint8_t>& lumaBytes = useRle ? coded : planes.luma;
    const size_t size = kFrameHeaderSize + lumaBytes.size() + planes.chroma.size();
    // The total, header included, is stored in the signed 32-bit field at offset 52, hence the
    // limit.
    if (size > static_cast<size_t>(std::numeric_limits<int32_t>::max()))
        throw std::invalid_argument("frame record too large");

    std::vector<uint8_t> record(size, 0);
    std::memcpy(record.data(), kFrameMagic, sizeof kFrameMagic);
    PutInt32(record, 20, 1);
    PutInt32(record, 24, useRle ? static_cast<int32_t>(kFrameRunLength) : 0);
    PutInt32(record, 28, planes.width);
    PutInt32(record, 32, planes.height);
    PutInt32(record, 36, 2);
    PutInt32(record, 40, 4);
    PutInt32(record, 44, 6);
    PutInt32(record, 48, 6);
    PutInt32(record, 52, static_cast<int32_t>(size));
    std::copy(lumaBytes.begin(), lumaBytes.end(), record.begin() + kFrameHeaderSize);
    std::copy(planes.chroma.begin(), planes.chroma.end(),
              record.begin() + static_cast<ptrdiff_t>(kFrameHeaderSize + lumaBytes.size()));
    return record;
}

// Every frame must match frame 0's size. Any exception, including one from EncodeFrameRecord,
// leaves the caller with no output at all. The frame count is stored as int32, hence its limit.
std::vector<uint8_t> EncodeAnim(const std::vector<Surface>& frames,
                                const AnimEncodeOptions& options) {
    if (options.blockSize != 2)
        throw std::invalid_argument("block size " + std::to_string(options.blockSize) +
                                    " is not supported (only 2)");
    if (frames.empty()) throw std::invalid_argument("no frames");
    const int w = frames[0].Width();
    const int h = frames[0].Height();
    CheckFrameSize(w, h);
    for (size_t i = 1; i < frames.size(); ++i) {
        if (frames[i].Width() != w || frames[i].Height() != h)
            throw std::invalid_argument("frame " + std::to_string(i) + " is " +
                                        std::to_string(frames[i].Width()) + "x" +
                                        std::to_string(frames[i].Height()) + ", frame 0 is " +
                                        std::to_string(w) + "x" + std::to_string(h));
    }
    if (frames.size() > static_cast<size_t>(std::numeric_limits<int32_t>::max()))
        throw std::invalid_argument("too many frames");

    std::vector<uint8_t> file(kAnimHeaderSize, 0);
    std::memcpy(file.data(), kAnimMagic, sizeof kAnimMagic);
    PutInt32(file, 20, 1);
    PutInt32(file, 24, 1);
    PutInt32(file, 32, w);
    PutInt32(file, 36, h);
    PutInt32(file, 40, static_cast<int32_t>(frames.size()));
    // Frames are quantised and appended one at a time in input order, each record directly after
    // the previous one.
    for (const Surface& frame : frames) {
        const std::vector<uint8_t> record =
            EncodeFrameRecord(QuantiseFrame(frame, options.dither), options.rle);
        file.insert(file.end(), record.begin(), record.end());
    }
    return file;
}
