/*
 * Renders the show headless for --bench through RunOffline and gathers per-part frame counts and
 * timings, a running hash of the presented frames, a flash count and optional per-part snapshots.
 * The onPart hook closes the open BenchPart and opens the next one. The onFrame hook snapshots,
 * hashes and measures each frame and decides when to stop. The time spent in onFrame is charged to
 * the part's asideSeconds, and closePart subtracts it, so a part's seconds cover only the show's
 * own work. PrintBench reads the BenchResult afterwards.
 */
#include "app/bench.h"

#include <algorithm>
#include <cctype>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <filesystem>

#include "app/offline_run.h"
#include "app/run_options.h"
#include "audio/music_player.h"
#include "capture/capture.h"
#include "platform/platform.h"
#include "show/flashes.h"
#include "show/stage.h"
#include "show/timeline.h"

uint64_t HashFrame(uint64_t hash, const uint32_t* pixels, size_t count) {
    // Four independent multiply-fold chains over two pixels each, so the processor overlaps
    // them; folded together at the end of the frame.
    constexpr uint64_t kPrime = 0x100000001b3ull;
    // Each lane starts from the incoming hash XORed with a different constant, so identical pixel
    // pairs in different lanes still diverge.
    uint64_t lane[4] = {hash, hash ^ 0x9e3779b97f4a7c15ull, hash ^ 0xc2b2ae3d27d4eb4full,
                        hash ^ 0x165667b19e3779f9ull};
    size_t i = 0;
    for (; i + 8 <= count; i += 8) {
        for (int k = 0; k < 4; ++k) {
            // Lane k takes pixels 2k and 2k+1 of each group of eight, packed low and high into one
            // 64-bit word.
            const uint64_t v = uint64_t{pixels[i + 2 * k]} | uint64_t{pixels[i + 2 * k + 1]} << 32;
            lane[k] = (lane[k] ^ v) * kPrime;
            lane[k] ^= lane[k] >> 29;
        }
    }
    uint64_t h = lane[0];
    // For count 10, one pass of the loop folds pixels 0 to 7 into the lanes, the lanes are folded
    // into h here, and pixels 8 and 9 are folded in one at a time below. For count below 8 the
    // lanes are folded unchanged.
    for (int k = 1; k < 4; ++k) h = ((h ^ lane[k]) * kPrime) ^ (h >> 29);
    for (; i < count; ++i) h = ((h ^ pixels[i]) * kPrime) ^ (h >> 29);
    return h;
}

std::string SnapshotName(int number, const std::string& name) {
    // "Tunnel & Blobs" becomes "08-tunnel-blobs.png".
    std::string slug;
    for (char c : name) {
        if (std::isalnum(static_cast<unsigned char>(c))) {
            slug += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        } else if (!slug.empty() && slug.back() != '-') {
            slug += '-';
        }
    }
    while (!slug.empty() && slug.back() == '-') slug.pop_back();
    char prefix[16];
    // Numbers below 10 get a leading zero, so 8 gives "08-".
    std::snprintf(prefix, sizeof prefix, "%02d-", number);
    return prefix + slug + ".png";
}

BenchResult RunBench(const DemoSettings& chosen, const RunOptions& options, MusicPlayer& music,
                     Log& log) {
    using WallClock = std::chrono::steady_clock;
    BenchResult result;
    result.hash = kHashStart;
    result.parts.push_back(BenchPart{"loading", 0, 0.0, 0.0});

    const auto start = WallClock::now();
    auto partStart = start;
    auto closePart = [&](WallClock::time_point now) {
        BenchPart& part = result.parts.back();
        // A part's seconds are its wall time since the last close minus the time its frames spent
        // being hashed, measured and snapshotted.
        part.seconds = std::chrono::duration<double>(now - partStart).count() - part.asideSeconds;
        partStart = now;
    };

    // Snapshots: the frame half an order (1.92 s) into each part; every part lasts longer.
    const int snapshotFrame = static_cast<int>(1.92 * options.fps);
    if (!options.snapshotDir.empty()) {
        std::error_code ec;
        std::filesystem::create_directories(options.snapshotDir, ec);
    }

    OfflineHooks hooks;
    int partNumber = 0;  // the part on screen, counted from 1; 0 while loading
    hooks.onPart = [&](int part) {
        // The part on screen until now, "loading" at first, is closed before its successor is
        // opened.
        closePart(WallClock::now());
        result.parts.push_back(BenchPart{kTimeline[static_cast<size_t>(part)].name, 0, 0.0, 0.0});
        partNumber = part + 1;
    };
    bool snapshotFailed = false;
    // The frames asked for: --frames, and those before the end time.
    int64_t wanted = options.frames;
    if (options.endSeconds > 0.0) {
        const double step = 1.0 / options.fps;
        // The run begins at the start time if one is given, otherwise at the first order of the
        // chosen first part.
        const double start = options.startSeconds > 0.0 ? options.startSeconds
                                                        : FirstOrder(options.firstPart) *
                                                              static_cast<double>(ORDER_SECONDS);
        // At least the frame shown first, when both times fall between the same two frames.
        const int64_t before = std::max<int64_t>(
            FrameAtOrAfter(options.endSeconds, step) - FrameAtOrAfter(start, step), 1);
        // With both --frames and an end time, the smaller count wins.
        wanted = wanted > 0 ? std::min(wanted, before) : before;
    }
    int64_t partFrames = 0;  // frames since the first part started
    FlashCounter flashes;
    hooks.onFrame = [&](const Surface& picture) {
        bool goOn = true;
        const auto asideStart = WallClock::now();
        BenchPart& part = result.parts.back();
        // A part the run starts in the middle of (a start time) has no snapshot: its frames
        // are not counted from the part's start.
        const size_t firstWithSnapshot = options.startSeconds > 0.0 ? 2 : 1;
        if (!options.snapshotDir.empty() && part.frames == snapshotFrame &&
            result.parts.size() > firstWithSnapshot) {
            const std::string name = SnapshotName(partNumber, part.name);
            const std::string path = (std::filesystem::path(options.snapshotDir) / name).string();
            // Once a save has failed, no further save is attempted.
            const Result<void> saved = snapshotFailed ? Result<void>() : SavePicture(path, picture);
            if (!saved) {
                // One message, then the run ends: the snapshots asked for cannot be made.
                std::fprintf(stderr, "kablotz: %s\n", saved.error().c_str());
                snapshotFailed = true;
                goOn = false;
            }
        }
        const auto hashStart = WallClock::now();
        result.hash = HashFrame(result.hash, picture.Pixels(),
                                static_cast<size_t>(picture.Width()) * picture.Height());
        const auto hashEnd = WallClock::now();
        flashes.AddFrame(picture);
        const auto measureEnd = WallClock::now();
        result.hashSeconds += std::chrono::duration<double>(hashEnd - hashStart).count();
        part.asideSeconds += std::chrono::duration<double>(measureEnd - asideStart).count();
        ++part.frames;
        ++result.frames;
        // Loading frames are never counted, because ++partFrames is evaluated only while a real
        // part is on screen and a frame count is wanted.
        if (wanted > 0 && result.parts.size() > 1 && ++partFrames == wanted) goOn = false;
        return goOn;
    };

    result.exitCode = RunOffline(OfflineSettings(chosen, true), options, music, log, hooks);
    // A failed snapshot makes the run fail even if the show itself ended normally.
    if (snapshotFailed) result.exitCode = 1;
    result.flashes = flashes.Count();
    const auto end = WallClock::now();
    // The final part is closed here, since no onPart call follows it.
    closePart(end);
    result.seconds = std::chrono::duration<double>(end - start).count();
    return result;
}

void PrintBench(const BenchResult& r, int fps) {
    std::printf("%-36s %8s %12s\n", "part", "frames", "frames/s");
    for (const BenchPart& p : r.parts) {
        std::printf("%-36s %8d %12.1f\n", p.name.c_str(), p.frames,
                    p.seconds > 0 ? p.frames / p.seconds : 0.0);
    }
    double show = 0.0;
    // This sum excludes the aside time, so "show alone" can be shorter than the wall total printed
    // above.
    for (const BenchPart& p : r.parts) show += p.seconds;
    std::printf("total: %d frames at %d frames/s of show time in %.2f s wall, %.1f frames/s\n",
                r.frames, fps, r.seconds, r.seconds > 0 ? r.frames / r.seconds : 0.0);
    std::printf(
        "show alone: %.2f s, %.1f frames/s; hashing: %.2f s, %.1f us a frame (not in the "
        "parts' figures)\n",
        show, show > 0 ? r.frames / show : 0.0, r.hashSeconds,
        r.frames > 0 ? r.hashSeconds * 1e6 / r.frames : 0.0);
    std::printf("flashes: %d (the mean brightness rising more than 60/255 within 3 frames)\n",
                r.flashes);
    std::printf("hash: %016llx\n", static_cast<unsigned long long>(r.hash));
}
