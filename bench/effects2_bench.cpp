#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>

#include "archive/data_source.h"
#include "effects/blobs.h"
#include "effects/greets.h"
#include "effects/rand15.h"
#include "image/scale_table.h"

namespace {

// A chrome-like environment map and a tunnel-like background.
void FillTexture(Surface& texture) {
    for (int v = 0; v < 256; ++v)
        for (int u = 0; u < 256; ++u)
            texture.At(u, v) =
                static_cast<uint32_t>(255 - v) << 16 | static_cast<uint32_t>(u) << 8 | 0x80;
}

void FillBackground(Surface& frame) {
    for (int y = 0; y < 200; ++y)
        for (int x = 0; x < 320; ++x)
            frame.At(x, y) = static_cast<uint32_t>((x ^ y) & 0x3F) * 0x010101u;
}

}  // namespace

// One frame of the blob at part time t (seconds), the field warmed up over the frames before
// it at 60 frames per second; the part runs with t moving on, so t advances by 1/60 s per
// iteration from there.
static void BM_DrawBlobs(benchmark::State& state) {
    Surface frame(320, 200), texture(256, 256);
    FillTexture(texture);
    FillBackground(frame);
    CBlobs blob;
    const float start = static_cast<float>(state.range(0));
    for (int n = 0; n <= static_cast<int>(start * 60); ++n) blob.Draw(frame, texture, n / 60.0f);
    int n = 0;
    int triangles = 0;
    for (auto _ : state) {
        // Stay within a second of the chosen moment so the blob keeps its size.
        blob.Draw(frame, texture, start + static_cast<float>(n % 60) / 60.0f);
        triangles += blob.TriangleCount();
        ++n;
        benchmark::DoNotOptimize(frame.Pixels());
    }
    state.counters["triangles"] = benchmark::Counter(triangles, benchmark::Counter::kAvgIterations);
}
BENCHMARK(BM_DrawBlobs)->Arg(2)->Arg(6)->Arg(12)->Unit(benchmark::kMicrosecond);

// The greetings at the busiest moment of the layout (the most greetings alive at once).
static void BM_GreetsBusiest(benchmark::State& state) {
    InitScaleTable();
    char dir[] = "/tmp/kablotz-bench-XXXXXX";
    if (!mkdtemp(dir)) {
        state.SkipWithError("no temporary directory");
        return;
    }
    DataSource data(std::string(dir) + "/");
    for (int n = 1; n <= 24; ++n) {
        // 128x32 logos, 24-bit TGA.
        const int w = 128, h = 32;
        uint8_t header[18] = {0, 0, 2, 0, 0, 0, 0, 0, 0, 0, 0, 0, w, 0, h, 0, 24, 0};
        char name[64];
        std::snprintf(name, sizeof name, "%s/greet%02i.tga", dir, n);
        FILE* f = std::fopen(name, "wb");
        std::fwrite(header, 1, sizeof header, f);
        for (int i = 0; i < w * h; ++i) {
            const uint8_t p[3] = {static_cast<uint8_t>(i * n), static_cast<uint8_t>(i >> 3), 0x90};
            std::fwrite(p, 1, 3, f);
        }
        std::fclose(f);
    }
    Rand15 random;
    CGreets greets;
    const bool ready = greets.Init(data, random).ok();
    std::filesystem::remove_all(dir);
    if (!ready) {
        state.SkipWithError("greetings did not load");
        return;
    }
    // Every start lies in 0..8 and every greeting lives 5 s: find a moment with all 24 up.
    float busiest = 0.0f;
    int most = 0;
    for (float t = 0.0f; t < 13.0f; t += 0.01f) {
        int alive = 0;
        for (int i = 0; i < CGreets::kCount; ++i) {
            const float s = greets.GetPlacement(i).start;
            alive += t > s && t < s + 5.0f;
        }
        if (alive > most) most = alive, busiest = t;
    }
    Surface frame(320, 200);
    for (auto _ : state) {
        greets.Draw(frame, busiest);
        benchmark::DoNotOptimize(frame.Pixels());
    }
    state.counters["greetings"] = most;
    state.counters["t"] = busiest;
}
BENCHMARK(BM_GreetsBusiest)->Unit(benchmark::kMicrosecond);

// The worst case of the layout: all 24 greetings up at full size (age 4) at once.
static void BM_GreetsAll24FullSize(benchmark::State& state) {
    InitScaleTable();
    Surface image(160, 40);
    for (int i = 0; i < 160 * 40; ++i)
        image.Pixels()[i] = static_cast<uint32_t>(i * 2654435761u) & 0xFFFFFF;
    Surface frame(320, 200);
    Rand15 random;
    int centres[24][2];
    for (auto& c : centres) {
        c[0] = random.Next() % (320 - 160) + 80;
        c[1] = random.Next() % (200 - 40) + 20;
    }
    for (auto _ : state) {
        uint32_t* pixels = frame.Lock();
        for (const auto& c : centres) CGreets::DrawGreet(pixels, 320, 200, image, c[0], c[1], 4.0f);
        frame.Unlock();
        benchmark::DoNotOptimize(frame.Pixels());
    }
}
BENCHMARK(BM_GreetsAll24FullSize)->Unit(benchmark::kMicrosecond);
