/*
 * Encodes a 16-frame clip of synthetic 160x100 pictures once and times the animation code against
 * it. The benchmarks cover decoding one frame at native size, decoding it doubled to 320x200,
 * drawing through DrawFrame at two scales, and quantising and encoding single frames. Clip()
 * builds the encoded bytes lazily on first use. Every decode benchmark parses those same bytes
 * into its own CAnim before timing starts. Each benchmark reports one item per iteration.
 */
#include <benchmark/benchmark.h>

#include <cmath>
#include <vector>

#include "anim/anim.h"
#include "lib/clip_encoder.h"

namespace {

// A 160x100 picture with smooth colour and some edges.
Surface Picture(int w, int h, int phase) {
    Surface s(w, h);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            // Red follows a sine along x and green a sine along y, each landing in 8..248. Blue is
            // a 16-pixel checkerboard of 20 or 220. At x = y = phase = 0 this gives r = 128, g =
            // 128 and b = 20, so the pixel is 0x808014.
            const auto r = static_cast<uint32_t>(128 + 120 * std::sin((x + phase) * 0.07));
            const auto g = static_cast<uint32_t>(128 + 120 * std::sin((y - phase) * 0.11));
            const auto b = static_cast<uint32_t>(((x / 16 + y / 16 + phase) % 2) * 200 + 20);
            s.At(x, y) = r << 16 | g << 8 | b;
        }
    return s;
}

// A clip of 16 encoded frames of 160x100.
const std::vector<uint8_t>& Clip() {
    // The lambda runs once, on the first call, which happens in the setup of whichever benchmark
    // parses first, so encoding is never timed. Frame f is drawn at phase 3f, so the phases run
    // 0..45.
    static const std::vector<uint8_t> file = [] {
        std::vector<Surface> frames;
        for (int f = 0; f < 16; ++f) frames.push_back(Picture(160, 100, f * 3));
        return EncodeAnim(frames, {});
    }();
    return file;
}

}  // namespace

static void BM_Decode160x100(benchmark::State& state) {
    CAnim anim;
    anim.Parse(Clip().data(), Clip().size());
    std::vector<uint32_t> out(160 * 100);
    for (auto _ : state) {
        // The same frame is decoded into the same buffer every iteration with flags 0, so only the
        // decode is measured.
        anim.Frame(3)->Decode(out.data(), 0);
        benchmark::DoNotOptimize(out.data());
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_Decode160x100)->Unit(benchmark::kMicrosecond);

static void BM_DecodeDouble320x200(benchmark::State& state) {
    CAnim anim;
    anim.Parse(Clip().data(), Clip().size());
    std::vector<uint32_t> out(320 * 200);
    // The argument picks the doubling mode, 0 or FRAME_BLOCKY, as registered below.
    const uint32_t flags = static_cast<uint32_t>(state.range(0));
    for (auto _ : state) {
        anim.Frame(3)->DecodeDouble(out.data(), flags);
        benchmark::DoNotOptimize(out.data());
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_DecodeDouble320x200)->Arg(0)->Arg(FRAME_BLOCKY)->Unit(benchmark::kMicrosecond);

// DrawFrame at 4 sub-frames, stepping one sub-frame per call (a decode every fourth call)
// onto 160x100 (Decode) or 320x200 (DecodeDouble).
static void BM_DrawFrameS4(benchmark::State& state) {
    CAnim anim;
    anim.Parse(Clip().data(), Clip().size());
    const int scale = static_cast<int>(state.range(0));
    Surface surface(160 * scale, 100 * scale);
    int position = 0;
    for (auto _ : state) {
        anim.DrawFrame(surface, 0, position++, 4);
        benchmark::DoNotOptimize(surface.Pixels());
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_DrawFrameS4)->Arg(1)->Arg(2)->Unit(benchmark::kMicrosecond);

static void BM_EncodeFrame160x100(benchmark::State& state) {
    std::vector<Surface> frames;
    // Eight frames at phases 0, 5, ..., 35. The index i % 8 cycles through them, so consecutive
    // iterations quantise different pictures.
    for (int f = 0; f < 8; ++f) frames.push_back(Picture(160, 100, f * 5));
    const bool dither = state.range(0) != 0;
    size_t i = 0;
    for (auto _ : state) {
        EncodedPlanes planes = QuantiseFrame(frames[i++ % frames.size()], dither);
        benchmark::DoNotOptimize(EncodeFrameRecord(planes, AnimEncodeOptions::Rle::Auto));
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_EncodeFrame160x100)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);
