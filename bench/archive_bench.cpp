// The krel codec beside zlib's compress/uncompress on the kinds of data the archive holds.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <unistd.h>
#include <zlib.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "archive/krel_codec.h"

namespace {

using Bytes = std::vector<uint8_t>;

// Takes a linear congruential step on the caller's seed. The result drops the low 8 bits, which
// repeat with short periods in this kind of generator, and leaves a 24-bit value. From seed 1 the
// first call stores 1015568748 and returns 3967065.
uint32_t Next(uint32_t& seed) {
    seed = seed * 1664525u + 1013904223u;
    return seed >> 8;
}

// 256 KiB of prose-like text from a small vocabulary.
Bytes Text() {
    static const char* const kWords[] = {
        "the ",   "tunnel ", "turns ",  "while ",   "blobs ", "fly ",     "through ", "a ",
        "scene ", "of ",     "pixels ", "music ",   "order ", "row ",     "and ",     "frame ",
        "light ", "map, ",   "greets ", "to all. ", "\n",     "credits ", "wobble ",  "disc "};
    Bytes out;
    uint32_t seed = 1;
    // Whole words are appended until the size reaches 256 KiB, so the last word can overshoot. The
    // resize then trims the text to exactly 262144 bytes.
    while (out.size() < 256 * 1024) {
        const char* w = kWords[Next(seed) % (sizeof kWords / sizeof kWords[0])];
        out.insert(out.end(), w, w + std::strlen(w));
    }
    out.resize(256 * 1024);
    return out;
}

// A 320 x 200 24-bit picture: soft gradients and rings with sparse grain, as a TGA body.
Bytes Image() {
    Bytes out;
    uint32_t seed = 2;
    for (int y = 0; y < 200; ++y) {
        for (int x = 0; x < 320; ++x) {
            // r is the distance from the picture centre (160, 100) and drives the rings in the
            // middle byte. About one pixel in 16 gets a grain of 2, which is added to the first
            // byte and xored into the third.
            const double r = std::hypot(x - 160.0, y - 100.0);
            const int grain = Next(seed) % 16 == 0 ? 2 : 0;
            out.push_back(static_cast<uint8_t>(x * 255 / 320 + grain));
            out.push_back(static_cast<uint8_t>(128 + 100 * std::sin(r / 9.0)));
            out.push_back(static_cast<uint8_t>(y * 255 / 200 ^ grain));
        }
    }
    return out;
}

// Sixteen 160 x 100 frames of three planes each: a pattern drifting a little per frame with
// some noise, like a clip's luma and colour planes.
Bytes Animation() {
    Bytes out;
    uint32_t seed = 3;
    for (int frame = 0; frame < 16; ++frame) {
        for (int plane = 0; plane < 3; ++plane) {
            // Plane 0 is 160 x 100 and the other two are 80 x 50. Each frame therefore adds 16000
            // + 4000 + 4000 = 24000 bytes, and the whole input is 384000 bytes.
            const int w = plane == 0 ? 160 : 80;
            const int h = plane == 0 ? 100 : 50;
            for (int y = 0; y < h; ++y)
                for (int x = 0; x < w; ++x) {
                    // The pattern steps every 8 pixels and shifts by 2 columns and 1 row per
                    // frame. Sums above 255 keep only their low byte through the uint8_t cast.
                    const int v = ((x + frame * 2) / 8 + (y + frame) / 8) * 23 + plane * 50;
                    out.push_back(static_cast<uint8_t>(v + (Next(seed) % 16 == 0 ? 3 : 0)));
                }
        }
    }
    return out;
}

const Bytes& Input(int which) {
    // Built once on first use. The index is the benchmark argument 0..2, in the same order as
    // kInputNames.
    static const Bytes inputs[] = {Text(), Image(), Animation()};
    return inputs[which];
}

const char* const kInputNames[] = {"text", "image", "anim"};

// The compressor prints progress dots to stdout; keep them out of the report.
class QuietStdout {
  public:
    // Buffered output is flushed before fd 1 is swapped, so it still reaches the real stdout. The
    // original descriptor is duplicated into saved_, /dev/null is put on fd 1, and the extra
    // /dev/null descriptor is then closed.
    QuietStdout() {
        std::fflush(stdout);
        saved_ = ::dup(1);
        const int null = ::open("/dev/null", O_WRONLY);
        ::dup2(null, 1);
        ::close(null);
    }
    // Flushes anything printed while quiet into /dev/null before fd 1 is pointed back at the saved
    // descriptor.
    ~QuietStdout() {
        std::fflush(stdout);
        ::dup2(saved_, 1);
        ::close(saved_);
    }

  private:
    int saved_;
};

void Report(benchmark::State& state, size_t input, size_t packed) {
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * input));
    state.counters["ratio"] = static_cast<double>(packed) / static_cast<double>(input);
    state.SetLabel(kInputNames[state.range(0)]);
}

void BM_KrelCompress(benchmark::State& state) {
    const Bytes& in = Input(static_cast<int>(state.range(0)));
    size_t packed = 0;
    {
        // The scope ends the redirect before Report runs. packed keeps the size from the last
        // iteration.
        QuietStdout quiet;
        for (auto _ : state) {
            const Bytes block = KrelCompress(in.data(), in.size());
            packed = block.size();
            benchmark::DoNotOptimize(block.data());
        }
    }
    Report(state, in.size(), packed);
}

void BM_KrelDecompress(benchmark::State& state) {
    const Bytes& in = Input(static_cast<int>(state.range(0)));
    Bytes block;
    {
        QuietStdout quiet;
        block = KrelCompress(in.data(), in.size());
    }
    for (auto _ : state) {
        const auto out = KrelDecompress(block.data(), block.size());
        // The full comparison with the input runs inside the timed loop, so it counts toward the
        // decompression time.
        if (!out || *out != in) state.SkipWithError("krel round trip failed");
        benchmark::DoNotOptimize(out);
    }
    Report(state, in.size(), block.size());
}

void BM_ZlibCompress(benchmark::State& state) {
    const Bytes& in = Input(static_cast<int>(state.range(0)));
    Bytes out(compressBound(in.size()));
    uLongf length = 0;
    for (auto _ : state) {
        // compress overwrites length with the packed size, so length is reset to the compressBound
        // capacity before every call.
        length = out.size();
        if (compress(out.data(), &length, in.data(), in.size()) != Z_OK)
            state.SkipWithError("compress failed");
        benchmark::DoNotOptimize(out.data());
    }
    Report(state, in.size(), length);
}

void BM_ZlibUncompress(benchmark::State& state) {
    const Bytes& in = Input(static_cast<int>(state.range(0)));
    Bytes packed(compressBound(in.size()));
    uLongf packedLength = packed.size();
    compress(packed.data(), &packedLength, in.data(), in.size());
    Bytes out(in.size());
    for (auto _ : state) {
        uLongf length = out.size();
        if (uncompress(out.data(), &length, packed.data(), packedLength) != Z_OK)
            state.SkipWithError("uncompress failed");
        benchmark::DoNotOptimize(out.data());
    }
    Report(state, in.size(), packedLength);
}

}  // namespace

// DenseRange(0, 2) registers arguments 0, 1 and 2, which select the text, image and anim inputs.
BENCHMARK(BM_KrelCompress)->DenseRange(0, 2)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ZlibCompress)->DenseRange(0, 2)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_KrelDecompress)->DenseRange(0, 2)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ZlibUncompress)->DenseRange(0, 2)->Unit(benchmark::kMillisecond);
