// --bench: the whole show rendered headless on a virtual clock (1/fps per presented frame) with
// the no-sound music clock, as fast as the machine allows. Prints each part's frames and
// wall-clock frame rate, the totals, the count of full-screen flashes in the presented frames
// (show/flashes.h) and a 64-bit hash of every presented frame. A part's rate is the show's own:
// the time spent hashing and measuring the frames and writing snapshots is kept apart and
// printed on its own line.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "app/run_options.h"
#include "show/settings.h"

class Log;
class MusicPlayer;

struct BenchPart {
    std::string name;  // the part's log name ("Quorvex presents-part"), or "loading"
    int frames = 0;
    double seconds = 0.0;       // wall clock of the show alone
    double asideSeconds = 0.0;  // wall clock hashing and measuring its frames, writing its snapshot
};

struct BenchResult {
    int exitCode = 0;
    std::vector<BenchPart> parts;
    int frames = 0;
    double seconds = 0.0;      // wall clock of the whole run, hashing included
    double hashSeconds = 0.0;  // of that, hashing the frames
    uint64_t hash = 0;
    int flashes = 0;  // full-screen flashes in the presented frames
};

// The file name of a part's snapshot: its number and its log name, "08-tunnel-blobs.png".
std::string SnapshotName(int number, const std::string& partName);

BenchResult RunBench(const DemoSettings& settings, const RunOptions& options, MusicPlayer& music,
                     Log& log);
void PrintBench(const BenchResult& result, int fps);

// FNV-1a over the frame's pixels, continuing from `hash`.
uint64_t HashFrame(uint64_t hash, const uint32_t* pixels, size_t count);
constexpr uint64_t kHashStart = 0xcbf29ce484222325ull;
