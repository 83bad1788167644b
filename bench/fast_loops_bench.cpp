// The plain reference loops against the fast loops the show draws with, on one 320 x 200
// frame each: argument 0 runs the reference, 1 the fast loop.
#include <benchmark/benchmark.h>

#include <cmath>
#include <random>
#include <vector>

#include "anim/anim.h"
#include "anim/ycrcb.h"
#include "effects/blobs.h"
#include "effects/compositing.h"
#include "effects/polar.h"
#include "effects/texwob.h"
#include "effects/tunnel.h"
#include "image/scale_table.h"
#include "image/surface.h"
#include "show/flashes.h"

namespace {

// The number of pixels in one 320 x 200 frame, 64000. Every frame-sized buffer below has this many
// entries.
constexpr size_t kFrame = 320 * 200;

template <typename T>
std::vector<T> Noise(size_t count, uint32_t seed) {
    // A fixed seed makes the data identical on every run and for both arms of a benchmark, since
    // each arm is its own registered run calling Noise with the same seed. Each 32-bit draw is
    // converted to T.
    std::mt19937 random(seed);
    std::vector<T> v(count);
    for (T& x : v) x = static_cast<T>(random());
    return v;
}

// Smooth displacement maps like the show's (a noise map would scatter every read).
std::vector<int8_t> WaveMap(double fx, double fy) {
    // Each of the 65536 entries is the sum of two waves of amplitude 40, so values stay within
    // -80..80 and fit an int8_t. A zero factor flattens its wave to a constant: WaveMap(5.0, 0.0)
    // varies only along x, offset by 40.
    std::vector<int8_t> m(65536);
    for (int y = 0; y < 256; ++y)
        for (int x = 0; x < 256; ++x)
            m[y * 256 + x] = static_cast<int8_t>(40.0 * std::sin(x * fx * 0.0245) +
                                                 40.0 * std::cos(y * fy * 0.0245));
    return m;
}

void Frames(benchmark::State& state) {
    // kFrame is converted first so the product is formed in int64_t.
    state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(kFrame));
}

}  // namespace

static void BM_FastTunnelWarped(benchmark::State& state) {
    InitScaleTable();
    CTunnel tunnel;
    tunnel.Init(320, 200);
    const auto texture = Noise<uint32_t>(65536, 1);
    std::vector<uint32_t> target(kFrame);
    float t = 0.0f;
    // TunnelWave refills these 256 entries from t at the start of every iteration. This happens
    // inside the timed region, for both arms.
    int wave[256];
    for (auto _ : state) {
        TunnelWave(t, wave);
        // u swings with sin t and v grows with t. At t = 1, u = 84 and v = 100.
        const int u = static_cast<int>(std::sin(t) * 100.0f), v = static_cast<int>(t * 100.0f);
        // A non-zero argument takes the fast loop and 0 takes the reference. Both get the same
        // table, offsets and wave.
        if (state.range(0))
            TunnelDrawWarpedPixelsFast(target.data(), texture.data(), tunnel.Table(), kFrame, u, v,
                                       wave);
        else
            TunnelDrawWarpedPixels(target.data(), texture.data(), tunnel.Table(), kFrame, u, v,
                                   wave);
        t += 1.0f / 60.0f;
        benchmark::DoNotOptimize(target.data());
    }
    Frames(state);
}
BENCHMARK(BM_FastTunnelWarped)->Arg(0)->Arg(1);

static void BM_FastTunnel(benchmark::State& state) {
    InitScaleTable();
    CTunnel tunnel;
    tunnel.Init(320, 200);
    const auto texture = Noise<uint32_t>(65536, 2);
    std::vector<uint32_t> target(kFrame);
    int n = 0;
    for (auto _ : state) {
        if (state.range(0))
            TunnelDrawPixelsFast(target.data(), texture.data(), tunnel.Table(), kFrame, n, n);
        else
            TunnelDrawPixels(target.data(), texture.data(), tunnel.Table(), kFrame, n, n);
        ++n;
        benchmark::DoNotOptimize(target.data());
    }
    Frames(state);
}
BENCHMARK(BM_FastTunnel)->Arg(0)->Arg(1);

static void BM_FastTexWobLit(benchmark::State& state) {
    const auto texture = Noise<uint32_t>(65536, 3);
    const auto light = Noise<uint32_t>(512 * 256, 4);
    // mapA is passed for two parameters and mapB for two more. The bump maps each vary along one
    // axis only.
    const auto mapA = WaveMap(1.0, 2.0), mapB = WaveMap(3.0, 1.0);
    const auto bumpX = WaveMap(5.0, 0.0), bumpY = WaveMap(0.0, 5.0);
    std::vector<uint32_t> target(kFrame);
    float t = 0.0f;
    for (auto _ : state) {
        // The drift is computed inside the timed loop for both arms, so it adds the same cost to
        // each.
        const WobDrift d = ComputeWobDrift(t);
        if (state.range(0))
            TexWobDrawLitPixelsFast(target.data(), 320, 200, texture.data(), light.data(),
                                    mapA.data(), mapA.data(), mapB.data(), mapB.data(),
                                    bumpX.data(), bumpY.data(), d);
        else
            TexWobDrawLitPixels(target.data(), 320, 200, texture.data(), light.data(), mapA.data(),
                                mapA.data(), mapB.data(), mapB.data(), bumpX.data(), bumpY.data(),
                                d);
        t += 1.0f / 60.0f;
        benchmark::DoNotOptimize(target.data());
    }
    Frames(state);
}
BENCHMARK(BM_FastTexWobLit)->Arg(0)->Arg(1);

static void BM_FastTexWob(benchmark::State& state) {
    const auto texture = Noise<uint32_t>(65536, 5);
    const auto mapA = WaveMap(1.0, 2.0), mapB = WaveMap(3.0, 1.0);
    std::vector<uint32_t> target(kFrame);
    float t = 0.0f;
    for (auto _ : state) {
        const WobDrift d = ComputeWobDrift(t);
        if (state.range(0))
            TexWobDrawPixelsFast(target.data(), 320, 200, texture.data(), mapA.data(), mapA.data(),
                                 mapB.data(), mapB.data(), d);
        else
            TexWobDrawPixels(target.data(), 320, 200, texture.data(), mapA.data(), mapA.data(),
                             mapB.data(), mapB.data(), d);
        t += 1.0f / 60.0f;
        benchmark::DoNotOptimize(target.data());
    }
    Frames(state);
}
BENCHMARK(BM_FastTexWob)->Arg(0)->Arg(1);

static void BM_FastModulate(benchmark::State& state) {
    InitScaleTable();
    const auto src = Noise<uint32_t>(kFrame, 6);
    const auto mask = Noise<uint32_t>(kFrame, 7);
    std::vector<uint32_t> dst(kFrame);
    for (auto _ : state) {
        // dst is restored from mask before each call, so every iteration starts from the same
        // input. The copy of 64000 pixels is timed in both arms.
        dst = mask;
        if (state.range(0))
            ModulatePixelsFast(dst.data(), src.data(), kFrame);
        else
            ModulatePixels(dst.data(), src.data(), kFrame);
        benchmark::DoNotOptimize(dst.data());
    }
    Frames(state);
}
BENCHMARK(BM_FastModulate)->Arg(0)->Arg(1);

static void BM_FastAddSurface(benchmark::State& state) {
    const auto src = Noise<uint32_t>(kFrame, 8);
    // dst is not restored between iterations, so each call starts from the previous result.
    std::vector<uint32_t> dst = Noise<uint32_t>(kFrame, 9);
    for (auto _ : state) {
        if (state.range(0))
            AddSurfacePixelsFast(dst.data(), src.data(), kFrame, 1);
        else
            AddSurfacePixels(dst.data(), src.data(), kFrame, 1);
        benchmark::DoNotOptimize(dst.data());
    }
    Frames(state);
}
BENCHMARK(BM_FastAddSurface)->Arg(0)->Arg(1);

// A clip's quarter-way blend of two decoded frames.
static void BM_FastClipBlend(benchmark::State& state) {
    const auto c = Noise<uint32_t>(kFrame, 10);
    const auto n = Noise<uint32_t>(kFrame, 11);
    std::vector<uint32_t> dst(kFrame);
    for (auto _ : state) {
        if (state.range(0))
            BlendQuarterPixelsFast(dst.data(), c.data(), n.data(), kFrame);
        else
            BlendQuarterPixels(dst.data(), c.data(), n.data(), kFrame);
        benchmark::DoNotOptimize(dst.data());
    }
    Frames(state);
}
BENCHMARK(BM_FastClipBlend)->Arg(0)->Arg(1);

// The rows of one doubled clip frame: 100 smoothed and 100 mixed rows from 160 pixels.
static void BM_FastDoubledRows(benchmark::State& state) {
    const auto p = Noise<uint32_t>(160, 12);
    const auto q = Noise<uint32_t>(160, 13);
    std::vector<uint32_t> out(kFrame);
    for (auto _ : state) {
        // Each k writes a pair of 320-pixel rows at k * 640: a smoothed row, then the mixed row
        // directly after it. For k = 99 the pair spans 63360..63999, so 100 pairs fill all 64000
        // pixels.
        for (int k = 0; k < 100; ++k) {
            uint32_t* row = out.data() + static_cast<size_t>(k) * 640;
            if (state.range(0)) {
                // The same two 160-pixel sources are reused for every row pair.
                SmoothRowFast(p.data(), 160, row);
                MixRowFast(p.data(), q.data(), 160, row + 320);
            } else {
                SmoothRow(p.data(), 160, row);
                MixRow(p.data(), q.data(), 160, row + 320);
            }
        }
        benchmark::DoNotOptimize(out.data());
    }
    Frames(state);
}
BENCHMARK(BM_FastDoubledRows)->Arg(0)->Arg(1);

// A greeting-sized stretch-and-add into the frame.
static void BM_FastStretchAdd(benchmark::State& state) {
    InitScaleTable();
    const auto image = Noise<uint32_t>(200 * 60, 8);
    std::vector<uint32_t> frame(kFrame);
    // Unlike the earlier loops in this file, this benchmark sets no items-processed count, so it
    // reports time only.
    for (auto _ : state) {
        if (state.range(0))
            StretchAddPixelsFast(frame.data(), 320, 200, image.data(), 200, 60, 20, 40, 280, 84,
                                 200);
        else
            StretchAddPixels(frame.data(), 320, 200, image.data(), 200, 60, 20, 40, 280, 84, 200);
        benchmark::DoNotOptimize(frame.data());
    }
}
BENCHMARK(BM_FastStretchAdd)->Arg(0)->Arg(1);

static void BM_FastStretchCopy(benchmark::State& state) {
    const auto src = Noise<uint32_t>(160 * 100, 9);
    std::vector<uint32_t> dst(kFrame);
    // A quadrant one pixel short of 160 x 100, as the four-clip part draws them.
    const Area source{0, 0, 160, 100}, quadrant{0, 0, 159, 99};
    for (auto _ : state) {
        // Here the fast arm is StretchCopy itself and the reference arm is StretchCopyReference.
        if (state.range(0))
            StretchCopy(src.data(), 160, 100, source, dst.data(), 320, 200, quadrant);
        else
            StretchCopyReference(src.data(), 160, 100, source, dst.data(), 320, 200, quadrant);
        benchmark::DoNotOptimize(dst.data());
    }
}
BENCHMARK(BM_FastStretchCopy)->Arg(0)->Arg(1);

// The polar disc's mapping of a texture built as the show builds it (rows of 40 to 152
// pixels, the rest transparent) onto the disc's square, turning.
static void BM_FastPolarMap(benchmark::State& state) {
    InitScaleTable();
    InitPolarTables();
    Surface image(128, 256), texture(128, 256);
    const auto noise = Noise<uint32_t>(128 * 256, 10);
    // Each source pixel keeps its low 24 noise bits with the lowest bit forced on, so no pixel is
    // zero when BuildPolarTexture reads the image.
    for (size_t i = 0; i < noise.size(); ++i) image.Pixels()[i] = (noise[i] & 0xFFFFFF) | 1;
    BuildPolarTexture(texture, image, 1.0f);
    // The frame starts as noise and is not reset between iterations.
    auto frame = Noise<uint32_t>(kFrame, 11);
    int rot = 0;
    for (auto _ : state) {
        // The disc's square starts 60 pixels into the first row, with a row stride of 320.
        uint32_t* disc = frame.data() + 60;
        if (state.range(0))
            PolarMapPixelsFast(disc, 320, kPolarDiscSize, kPolarDiscSize, texture.Pixels(), rot);
        else
            PolarMapPixels(disc, 320, kPolarDiscSize, kPolarDiscSize, texture.Pixels(), rot);
        // rot cycles through 0..254, so the texture turns by one step each iteration.
        rot = (rot + 1) % 255;
        benchmark::DoNotOptimize(frame.data());
    }
}
BENCHMARK(BM_FastPolarMap)->Arg(0)->Arg(1);

// The blob's polygonisation along its flight, the field warmed up first.
static void BM_FastPolygonise(benchmark::State& state) {
    CBlobs blob;
    double time = 0.0;
    // One step decays the field, adds a ball that moves along a path of sine and cosine waves, and
    // advances time by 1/60 s.
    auto step = [&time, &blob] {
        blob.DecayField();
        blob.AddBall(static_cast<float>(std::cos(time * 1.24 + 4.0) * 60.0),
                     static_cast<float>(std::sin(2.0 - time * 0.41) * 50.0),
                     static_cast<float>(std::cos(1.0 - time * 1.2) * 50.0), blobs::kBallStrength);
        time += 1.0 / 60.0;
    };
    // Sixty steps, one second at 60 per second, warm up the field before timing starts.
    for (int n = 0; n < 60; ++n) step();
    for (auto _ : state) {
        // The field update runs with timing paused, so only the polygonisation is measured. The
        // field still changes every iteration.
        state.PauseTiming();
        step();
        state.ResumeTiming();
        if (state.range(0))
            blob.Polygonise();
        else
            blob.PolygoniseReference();
        // Passing the triangle count to DoNotOptimize keeps the polygonisation result from being
        // discarded.
        benchmark::DoNotOptimize(blob.TriangleCount());
    }
}
BENCHMARK(BM_FastPolygonise)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

// The softener's passes over a presented frame: the channel sums behind every frame's
// brightness, and the darkening of a frame that would flash.
static void BM_FastFlashSums(benchmark::State& state) {
    const auto frame = Noise<uint32_t>(kFrame, 9);
    for (auto _ : state) {
        // A non-zero argument selects SumChannels and 0 selects SumChannelsReference. Both sum the
        // same fixed noise frame.
        const ChannelSums sums = state.range(0) ? SumChannels(frame.data(), kFrame)
                                                : SumChannelsReference(frame.data(), kFrame);
        benchmark::DoNotOptimize(sums);
    }
    Frames(state);
}
BENCHMARK(BM_FastFlashSums)->Arg(0)->Arg(1);

static void BM_FastFlashScale(benchmark::State& state) {
    const auto frame = Noise<uint32_t>(kFrame, 10);
    std::vector<uint32_t> target(kFrame);
    int factor = 0;
    for (auto _ : state) {
        if (state.range(0))
            ScaleChannels(frame.data(), target.data(), kFrame, factor);
        else
            ScaleChannelsReference(frame.data(), target.data(), kFrame, factor);
        // factor cycles through 0..255, so over many iterations every value is measured equally
        // often.
        factor = (factor + 1) % 256;
        benchmark::DoNotOptimize(target.data());
    }
    Frames(state);
}
BENCHMARK(BM_FastFlashScale)->Arg(0)->Arg(1);
