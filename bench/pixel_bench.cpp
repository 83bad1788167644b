/*
 * Times AddSaturate over a 64,000-pixel frame of two pseudo-random 24-bit inputs. Each pass folds
 * b into a in place, so each pass starts from the previous pass's results; throughput is reported
 * in pixels.
 */
#include <benchmark/benchmark.h>

#include <vector>

#include "image/pixel.h"

// AddSaturate over one 320x200 frame.
static void BM_AddSaturateFrame(benchmark::State& state) {
    std::vector<uint32_t> a(64000), b(64000);
    for (size_t i = 0; i < a.size(); ++i) {
        a[i] = static_cast<uint32_t>(i * 2654435761u) & 0xFFFFFF;
        b[i] = static_cast<uint32_t>(i * 40503u) & 0xFFFFFF;
    }
    for (auto _ : state) {
        for (size_t i = 0; i < a.size(); ++i) a[i] = AddSaturate(a[i], b[i]);
        benchmark::DoNotOptimize(a.data());
    }
    state.SetItemsProcessed(state.iterations() * 64000);
}
BENCHMARK(BM_AddSaturateFrame);
