// Measures how well the music position the show reads matches the sound a PulseAudio server
// plays. The module clicks at the start of every row; the probe plays it through SDL's
// pulseaudio driver while it records the sink's monitor with the server's own timing, and
// compares, on the monotonic clock, when each row's click was played with when the position
// first reported that row.
//
//   kablotz-sync-probe MONITOR_SOURCE [SECONDS] [FPS] [MIXING_RATE]
//
// FPS > 0 reads the position once per frame at that rate (as the show's frame loop does);
// 0 reads it every millisecond. Prints the offsets (reported minus played: positive = late)
// and exits 1 when the recording is silent or the offsets miss the goal (|median| <= 10 ms,
// p95 of |offset| <= 20 ms).
#include <pulse/error.h>
#include <pulse/simple.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

#include "audio/music.h"
#include "audio/sound_choice.h"
#include "xm_builder.h"

namespace {

constexpr int kRate = 44100;  // the recording's rate

double Now() {
    return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

double Median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    return values.empty() ? 0.0 : values[values.size() / 2];
}

double Quantile(std::vector<double> values, double q) {
    std::sort(values.begin(), values.end());
    if (values.empty()) return 0.0;
    const size_t at = std::min(values.size() - 1, static_cast<size_t>(q * values.size()));
    return values[at];
}

struct Recording {
    std::vector<int16_t> left;    // the left channel
    std::vector<double> origins;  // per read: when frame 0 was played, by the server's timing
};

// Records the monitor source until stop is set. After each read the server says how long
// the first frame not yet read has been waiting (source latency + what is buffered for us),
// which dates every frame read so far.
bool Record(const std::string& source, std::atomic<bool>& stop, Recording& out) {
    const pa_sample_spec spec{PA_SAMPLE_S16LE, kRate, 2};
    pa_buffer_attr attr{};
    attr.maxlength = static_cast<uint32_t>(-1);
    attr.fragsize = 441 * 4;  // 10 ms
    int error = 0;
    pa_simple* stream = pa_simple_new(nullptr, "kablotz-sync-probe", PA_STREAM_RECORD,
                                      source.c_str(), "monitor", &spec, nullptr, &attr, &error);
    if (stream == nullptr) {
        std::fprintf(stderr, "cannot record %s: %s\n", source.c_str(), pa_strerror(error));
        return false;
    }
    std::vector<int16_t> chunk(441 * 2);
    while (!stop.load()) {
        if (pa_simple_read(stream, chunk.data(), chunk.size() * sizeof(int16_t), &error) < 0) {
            std::fprintf(stderr, "recording failed: %s\n", pa_strerror(error));
            break;
        }
        const double t = Now();
        const pa_usec_t latency = pa_simple_get_latency(stream, &error);
        for (size_t i = 0; i < chunk.size(); i += 2) out.left.push_back(chunk[i]);
        if (latency != static_cast<pa_usec_t>(-1)) {
            out.origins.push_back(t - latency * 1e-6 -
                                  static_cast<double>(out.left.size()) / kRate);
        }
    }
    pa_simple_free(stream);
    return true;
}

// The frames where a click starts: the first loud frame after at least 20 ms of quiet.
std::vector<size_t> Onsets(const std::vector<int16_t>& samples) {
    std::vector<size_t> onsets;
    size_t quiet = 0;
    for (size_t i = 0; i < samples.size(); ++i) {
        if (std::abs(samples[i]) > 2000) {
            if (quiet >= kRate / 50) onsets.push_back(i);
            quiet = 0;
        } else {
            ++quiet;
        }
    }
    return onsets;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 2) {
        std::fprintf(stderr,
                     "usage: kablotz-sync-probe MONITOR_SOURCE [SECONDS] [FPS] [MIXING_RATE]\n");
        return 2;
    }
    const std::string source = argv[1];
    const double seconds = argc > 2 ? std::atof(argv[2]) : 8.0;
    const double fps = argc > 3 ? std::atof(argv[3]) : 0.0;
    const int mixRate = argc > 4 ? std::atoi(argv[4]) : kRate;

    std::atomic<bool> stop{false};
    Recording recording;
    bool recorded = false;
    std::thread recorder([&] { recorded = Record(source, stop, recording); });
    std::this_thread::sleep_for(std::chrono::milliseconds(300));  // the recording runs

    Music music;
    SoundChoice choice;
    choice.driver = "pulseaudio";
    if (const Result<void> opened = music.Init(mixRate, choice, false); !opened) {
        std::fprintf(stderr, "cannot open the pulseaudio output: %s\n", opened.error().c_str());
        stop.store(true);
        recorder.join();
        return 1;
    }
    XmLayout layout;
    layout.clicks = true;
    layout.orders = 8;
    if (const auto loaded = music.LoadSong(BuildXm(layout)); !loaded) {
        std::fprintf(stderr, "cannot load the test song: %s\n", loaded.error().c_str());
        stop.store(true);
        recorder.join();
        return 1;
    }
    music.SetMasterVolume(64);
    music.PlaySong();

    // When each absolute row (order * 64 + row) was first reported.
    std::vector<double> reported;
    const double start = Now();
    double next = start;
    while (Now() - start < seconds) {
        const std::optional<Music::Position> p = music.GetPosition();
        const double t = Now();
        if (p) {
            const size_t row = static_cast<size_t>(p->order * 64 + p->row);
            while (reported.size() <= row) reported.push_back(t);
        }
        next += fps > 0 ? 1.0 / fps : 0.001;
        std::this_thread::sleep_for(std::chrono::duration<double>(std::max(0.0, next - Now())));
    }
    const int bufferFrames = music.BufferFrames();
    const int latencyFrames = music.LatencyFrames();
    const uint64_t underruns = music.Underruns();
    music.Close();
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    stop.store(true);
    recorder.join();
    if (!recorded || recording.origins.empty()) return 1;

    const double origin = Median(recording.origins);
    const std::vector<size_t> onsets = Onsets(recording.left);
    int peak = 0;
    for (int16_t s : recording.left) peak = std::max(peak, std::abs(static_cast<int>(s)));
    std::printf("recorded %.1f s, peak %d, %zu clicks, %zu rows reported\n",
                static_cast<double>(recording.left.size()) / kRate, peak, onsets.size(),
                reported.size());
    if (onsets.size() < 16) {
        std::printf("FAIL: the recording holds no clicks (silent output?)\n");
        return 1;
    }
    // Click k is row k; the rows before the first report were not seen (nothing heard yet).
    std::vector<double> offsets, sizes;
    for (size_t k = 1; k < onsets.size() && k < reported.size(); ++k) {
        const double played = origin + static_cast<double>(onsets[k]) / kRate;
        const double offset = reported[k] - played;
        offsets.push_back(offset * 1000.0);
        sizes.push_back(std::fabs(offset) * 1000.0);
    }
    const double median = Median(offsets);
    const double p95 = Quantile(sizes, 0.95);
    const double spread = Quantile(offsets, 0.95) - Quantile(offsets, 0.05);
    std::printf(
        "SDL buffer %d frames, position trails the mixer by %d frames (%.1f ms), "
        "%llu underruns\n",
        bufferFrames, latencyFrames, latencyFrames * 1000.0 / mixRate,
        static_cast<unsigned long long>(underruns));
    std::printf(
        "offset reported - played over %zu rows: median %+.1f ms, p95 |offset| %.1f ms, "
        "spread (p5..p95) %.1f ms, min %+.1f, max %+.1f\n",
        offsets.size(), median, p95, spread, Quantile(offsets, 0.0), Quantile(offsets, 1.0));
    const bool good = std::fabs(median) <= 10.0 && p95 <= 20.0;
    std::printf("%s\n", good ? "PASS" : "FAIL: the goal is |median| <= 10 ms and p95 <= 20 ms");
    return good ? 0 : 1;
}
