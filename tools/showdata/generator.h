// The whole run of the generator: paint every picture and clip frame (on several threads
// when asked; results keep the catalogue's order), turn them into the show's files, write
// them under DIR/data/ and pack them into DIR/Kablotz.ks.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "base/result.h"
#include "canvas.h"

struct Picture {
    std::string name;
    Canvas image;
    bool archived = true;
};

struct Clip {
    std::string name;
    std::vector<Canvas> frames;
};

struct Content {
    std::vector<Picture> pictures;
    std::vector<Clip> clips;
};

struct DataFile {
    std::string name;
    std::vector<uint8_t> bytes;
    bool archived = true;  // also packed into the archive
};

using Progress = std::function<void(const std::string& line)>;

// Paints the pictures and clips whose names pass `wanted` (all when empty), using `jobs`
// threads. The result does not depend on the number of threads.
Content RenderContent(int jobs, const std::function<bool(const std::string&)>& wanted,
                      const Progress& progress);

// Runs `count` tasks numbered 0..count-1 on up to `jobs` threads. When a task throws, no
// new tasks start and the first exception is rethrown after all threads have finished.
void RunTasks(int jobs, int count, const std::function<void(int)>& task);

struct GeneratorOptions {
    std::string outDir;  // writes outDir/data/* and outDir/Kablotz.ks
    int jobs = 2;
    std::string contactSheet;  // PNG path, or empty
    // Name filter; empty: everything. With a filter the run is partial: DIR/Kablotz.ks keeps
    // the entries it already has and gets the files made replacing or added to them.
    std::function<bool(const std::string&)> wanted;
    std::vector<DataFile> extraFiles;  // made elsewhere (the module), written and packed too
    Progress progress;                 // progress and warnings, one line each
};

// What a run packed: the entries the archive kept from before (a partial run only).
struct GeneratorReport {
    std::vector<std::string> kept;
};

// Fails only when files cannot be written; missing optional parts (no module, no clip
// encoder, no archive writer) are reported as warnings.
Result<GeneratorReport> RunGenerator(const GeneratorOptions& options);
