// Every per-pixel loop of the effects on one 320 x 200 frame.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "archive/data_source.h"
#include "effects/compositing.h"
#include "effects/intro.h"
#include "effects/polar.h"
#include "effects/texwob.h"
#include "effects/tunnel.h"
#include "image/scale_table.h"

namespace {

// Mixes a 32-bit index with an xor-shift, a multiply and another xor-shift, which spreads
// neighbouring inputs apart. Noise(0) is 0.
uint32_t Noise(uint32_t i) {
    i ^= i >> 13;
    i *= 0x5bd1e995u;
    i ^= i >> 15;
    return i;
}

Surface Pattern(int w, int h, uint32_t seed) {
    Surface s(w, h);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) s.At(x, y) = Noise(seed + y * 977u + x) & 0xFFFFFF;
    return s;
}

// Synthetic images on disk for the effects that load their own, read through Data().
class BenchImages {
  public:
    // The directory is named after the process id, so parallel runs do not share files. DataSource
    // is rooted at it with a trailing slash, and every image is written before Images() hands the
    // object to any benchmark.
    BenchImages() {
        dir_ =
            std::filesystem::temp_directory_path() / ("kablotz-bench-" + std::to_string(getpid()));
        std::filesystem::create_directories(dir_);
        data_ = std::make_unique<DataSource>(dir_.string() + "/");
        Write("tex.tga", Pattern(256, 256, 1));
        Write("noise.tga", Pattern(256, 256, 2));
        Surface bump(256, 256);  // round bumps, as a bump image would have
        for (int y = 0; y < 256; ++y) {
            for (int x = 0; x < 256; ++x) {
                // Each 64 x 64 tile holds a dome of radius 28 centred at (32, 32). Its height is 4
                // * sqrt(784 - r2): 112 at the centre and 0 at the rim and beyond, so the & 255
                // never cuts anything.
                const double dx = (x & 63) - 32, dy = (y & 63) - 32;
                const double r2 = dx * dx + dy * dy;
                bump.At(x, y) =
                    r2 < 28 * 28 ? static_cast<uint32_t>(std::sqrt(28 * 28 - r2) * 4) & 255 : 0;
            }
        }
        Write("bump.tga", bump);
        Surface map(256, 256);
        for (int y = 0; y < 256; ++y)
            for (int x = 0; x < 256; ++x)
                map.At(x, y) =
                    static_cast<uint32_t>(128 + 100 * std::sin(x * 0.05) * std::cos(y * 0.07));
        Write("map.tga", map);
        Write("light.tga", Pattern(512, 256, 3));
        Write("introqvx.tga", Pattern(256, 32, 4));
        Write("introprs.tga", Pattern(256, 32, 5));
    }
    ~BenchImages() {
        // The error_code overload keeps a failed cleanup from throwing out of the destructor.
        std::error_code ec;
        std::filesystem::remove_all(dir_, ec);
    }
    DataSource& Data() { return *data_; }

  private:
    void Write(const char* name, const Surface& s) {
        // Builds an uncompressed 32-bit TGA. The 18-byte header has type 2 at byte 2, width and
        // height little-endian at bytes 12..15, and depth 32 at byte 16, with the rest zero. A
        // width of 512 is stored as 0x00, 0x02.
        std::vector<uint8_t> data(18 + static_cast<size_t>(s.Width()) * s.Height() * 4);
        data[2] = 2;
        data[12] = s.Width() & 0xFF;
        data[13] = s.Width() >> 8;
        data[14] = s.Height() & 0xFF;
        data[15] = s.Height() >> 8;
        data[16] = 32;
        uint8_t* p = data.data() + 18;
        // Rows go out bottom to top, which is the order a TGA with a zero descriptor byte uses.
        // Each pixel is written as blue, green, red and a zero alpha byte.
        for (int y = s.Height() - 1; y >= 0; --y) {
            for (int x = 0; x < s.Width(); ++x) {
                const uint32_t v = s.At(x, y);
                *p++ = v & 0xFF;
                *p++ = (v >> 8) & 0xFF;
                *p++ = (v >> 16) & 0xFF;
                *p++ = 0;
            }
        }
        FILE* f = std::fopen((dir_ / name).string().c_str(), "wb");
        // If the file cannot be created, the image is simply absent and no error is raised here.
        if (!f) return;
        std::fwrite(data.data(), 1, data.size(), f);
        std::fclose(f);
    }
    std::filesystem::path dir_;
    std::unique_ptr<DataSource> data_;
};

BenchImages& Images() {
    // Created on first use and removed when the program exits, so all benchmarks share one
    // directory of images.
    static BenchImages images;
    return images;
}

void Frames(benchmark::State& state) {
    // Counts one item per pixel of a 320 x 200 frame, which is 64000 per iteration.
    state.SetItemsProcessed(state.iterations() * 64000);
}

}  // namespace

static void BM_FadeCopy(benchmark::State& state) {
    InitScaleTable();
    Surface dst(320, 200), src = Pattern(320, 200, 7);
    for (auto _ : state) {
        FadeCopy(dst, src, 0.6f);
        benchmark::DoNotOptimize(dst.Pixels());
    }
    Frames(state);
}
BENCHMARK(BM_FadeCopy);

static void BM_Modulate(benchmark::State& state) {
    InitScaleTable();
    Surface dst = Pattern(320, 200, 8), src = Pattern(320, 200, 9);
    for (auto _ : state) {
        Modulate(dst, src);
        benchmark::DoNotOptimize(dst.Pixels());
    }
    Frames(state);
}
BENCHMARK(BM_Modulate);

static void BM_AddSurface(benchmark::State& state) {
    Surface dst = Pattern(320, 200, 10), src = Pattern(320, 200, 11);
    for (auto _ : state) {
        AddSurface(dst, src, 1);
        benchmark::DoNotOptimize(dst.Pixels());
    }
    Frames(state);
}
BENCHMARK(BM_AddSurface);

static void BM_TunnelDraw(benchmark::State& state) {
    InitScaleTable();
    CTunnel tunnel;
    tunnel.Init(320, 200);
    Surface target(320, 200), texture = Pattern(256, 256, 12);
    float t = 0.0f;
    for (auto _ : state) {
        // The clear runs inside the timed loop, so it is part of the measured time.
        // BM_TunnelDrawWarped below has no clear.
        target.Clear();
        tunnel.Draw(target, texture, t, 0.8f * t);
        t += 0.01f;
        benchmark::DoNotOptimize(target.Pixels());
    }
    Frames(state);
}
BENCHMARK(BM_TunnelDraw);

static void BM_TunnelDrawWarped(benchmark::State& state) {
    InitScaleTable();
    CTunnel tunnel;
    tunnel.Init(320, 200);
    Surface target(320, 200), texture = Pattern(256, 256, 13);
    float t = 0.0f;
    for (auto _ : state) {
        tunnel.DrawWarped(target, texture, std::sin(t), t, t);
        t += 0.01f;
        benchmark::DoNotOptimize(target.Pixels());
    }
    Frames(state);
}
BENCHMARK(BM_TunnelDrawWarped);

static void BM_TexWobDraw(benchmark::State& state) {
    CTexWob wob;
    // Passes no bump or light image, and the same map file for both map arguments.
    if (!wob.Init(Images().Data(), "tex.tga", nullptr, "map.tga", "map.tga", nullptr)) {
        state.SkipWithError("texwob images");
        return;
    }
    Surface target(320, 200);
    float t = 0.0f;
    for (auto _ : state) {
        wob.Draw(target, t);
        t += 0.01f;
        benchmark::DoNotOptimize(target.Pixels());
    }
    Frames(state);
}
BENCHMARK(BM_TexWobDraw);

// Argument 0: round bumps; 1: a noise bump image, whose gradients scatter the light reads.
static void BM_TexWobDrawLit(benchmark::State& state) {
    CTexWob wob;
    if (!wob.Init(Images().Data(), "tex.tga", state.range(0) ? "noise.tga" : "bump.tga", "map.tga",
                  "map.tga", "light.tga")) {
        state.SkipWithError("texwob images");
        return;
    }
    Surface target(320, 200);
    float t = 0.0f;
    for (auto _ : state) {
        wob.DrawLit(target, t);
        t += 0.01f;
        benchmark::DoNotOptimize(target.Pixels());
    }
    Frames(state);
}
BENCHMARK(BM_TexWobDrawLit)->Arg(0)->Arg(1);

// Order 1 is the logo as the full 320 x 40 band; order 2 at 0.5 adds the caption at 240 x 30.
static void BM_IntroDraw(benchmark::State& state) {
    InitScaleTable();
    CIntro intro(Images().Data());
    if (!intro.IsReady()) {
        state.SkipWithError("intro images");
        return;
    }
    Surface frame(320, 200);
    const int order = static_cast<int>(state.range(0));
    for (auto _ : state) {
        intro.Draw(frame, order, 0.5f);
        benchmark::DoNotOptimize(frame.Pixels());
    }
    Frames(state);
}
BENCHMARK(BM_IntroDraw)->Arg(1)->Arg(2);

static void BM_DrawPolarDisc(benchmark::State& state) {
    InitScaleTable();
    // Both tables are set up before drawing. Draw then gets an x that advances by 0.5 per frame.
    InitPolarTables();
    Surface frame(320, 200), image = Pattern(128, 256, 14);
    CPolarDisc disc;
    float x = 0.0f;
    for (auto _ : state) {
        disc.Draw(frame, image, x);
        x += 0.5f;
        benchmark::DoNotOptimize(frame.Pixels());
    }
    Frames(state);
}
BENCHMARK(BM_DrawPolarDisc);
