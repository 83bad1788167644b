// showdata: generates every picture, clip and the module of the show into DIR/data/ and
// packs them into DIR/Kablotz.ks.
#include <CLI/CLI.hpp>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "content.h"
#include "generator.h"
#include "icon.h"
#include "image/png_writer.h"
#include "image_files.h"
#include "music/soundtrack.h"

namespace {

// After a run with --only: what the archive holds now, and which of the show's files are in
// neither the archive nor DIR/data/, so the show could not run from DIR yet.
void ReportPartialRun(const std::string& outDir, const std::vector<std::string>& made,
                      const std::vector<std::string>& known, const std::vector<std::string>& kept) {
    // Joins the made names with commas, e.g. "clouds.tga, wob1.tga".
    std::string madeList;
    for (const std::string& name : made) madeList += (madeList.empty() ? "" : ", ") + name;
    std::printf("showdata: %s/Kablotz.ks: %s made, %zu entries kept from before\n", outDir.c_str(),
                madeList.c_str(), kept.size());
    std::vector<std::string> missing;
    for (const std::string& name : known) {
        // A file counts as in the archive when this run made it or the update kept it; otherwise
        // it must exist as a regular file under data/.
        const bool inArchive = std::find(made.begin(), made.end(), name) != made.end() ||
                               std::find(kept.begin(), kept.end(), name) != kept.end();
        std::error_code ec;
        if (!inArchive && !std::filesystem::is_regular_file(outDir + "/data/" + name, ec))
            missing.push_back(name);
    }
    if (missing.empty()) return;
    std::string list;
    // Names at most six missing files and marks the rest with an ellipsis.
    for (size_t i = 0; i < missing.size() && i < 6; ++i) list += (i ? ", " : "") + missing[i];
    if (missing.size() > 6) list += ", ...";
    std::printf(
        "showdata: warning: %s is not a whole show yet: %zu of its %zu files are in neither "
        "Kablotz.ks nor data/ (%s); run showdata --out %s without --only to make them\n",
        outDir.c_str(), missing.size(), known.size(), list.c_str(), outDir.c_str());
}

}  // namespace

int main(int argc, char** argv) {
    CLI::App app{"showdata: generates the show's pictures, clips and module"};
    std::string outDir;
    int jobs = 2;
    std::string contactSheet;
    app.add_option("--out", outDir, "directory receiving data/ and Kablotz.ks")->required();
    // The parser rejects values outside 1..64.
    app.add_option("--jobs", jobs, "threads to paint with")->check(CLI::Range(1, 64));
    app.add_option("--contact-sheet", contactSheet, "also write a PNG of everything");
    // The default is joined at compile time from the content-directory macro; --score replaces it.
    std::string scorePath = KABLOTZ_CONTENT_DIR "/score.txt";
    app.add_option("--score", scorePath, "the song's score (default: content/score.txt)");
    std::vector<std::string> only;
    // Commas split one value, so --only clouds.tga,wob1.tga asks for two files.
    app.add_option("--only", only, "make only these files (names like clouds.tga)")->delimiter(',');
    CLI11_PARSE(app, argc, argv);

    // Every name --only asks for must be one the generator makes.
    std::vector<std::string> known = {"kablotz.xm"};
    for (const PictureSpec& p : ShowPictures())
        if (p.archived) known.push_back(p.name);
    for (const ClipSpec& c : ShowClips()) known.push_back(c.name);
    // A single unknown name stops the run before anything is built.
    for (const std::string& name : only) {
        if (std::find(known.begin(), known.end(), name) == known.end()) {
            std::fprintf(stderr, "showdata: --only: no file is called %s\n", name.c_str());
            return 2;
        }
    }

    // Times the whole generation, including the song build and the icon.
    auto start = std::chrono::steady_clock::now();
    GeneratorOptions options;
    options.outDir = outDir;
    options.jobs = jobs;
    options.contactSheet = contactSheet;
    // Without --only the filter stays empty, which RenderContent and RunGenerator read as
    // everything.
    if (!only.empty())
        options.wanted = [only](const std::string& name) {
            return std::find(only.begin(), only.end(), name) != only.end();
        };
    options.progress = [](const std::string& line) { std::printf("showdata: %s\n", line.c_str()); };

    // The song is built on a full run, or when --only names kablotz.xm.
    if (only.empty() || std::find(only.begin(), only.end(), "kablotz.xm") != only.end()) {
        // The show cannot run without its song: a score that does not build is a failure.
        std::ifstream score(scorePath, std::ios::binary);
        if (!score) {
            std::fprintf(stderr, "showdata: kablotz.xm not written: no score at %s\n",
                         scorePath.c_str());
            return 1;
        }
        std::stringstream text;
        // Reads the whole score into one string for BuildSoundtrack.
        text << score.rdbuf();
        Result<std::vector<uint8_t>> module = BuildSoundtrack(text.str());
        if (!module) {
            std::fprintf(stderr, "showdata: kablotz.xm not written: %s: %s\n", scorePath.c_str(),
                         module.error().c_str());
            return 1;
        }
        // Handed over as an extra file, so RunGenerator writes it to data/ and packs it with the
        // rest.
        options.extraFiles.push_back({"kablotz.xm", std::move(*module), true});
    }

    const Result<GeneratorReport> report = RunGenerator(options);
    if (!report) {
        std::fprintf(stderr, "showdata: %s\n", report.error().c_str());
        return 1;
    }
    // Runs only after a successful generator run, using the names the archive update kept.
    if (!only.empty()) ReportPartialRun(outDir, only, known, report->kept);
    // The desktop icon goes beside the data, outside the archive.
    if (options.wanted == nullptr || options.wanted("kablotz.png")) {
        const auto wrote =
            WritePng(outDir + "/kablotz.png", AppIcon().ToSurface(), PngCompression::kSmallest);
        if (!wrote) {
            std::fprintf(stderr, "showdata: %s\n", wrote.error().c_str());
            return 1;
        }
    }
    double seconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    std::printf("showdata: done in %.1f s\n", seconds);
    // Exit codes: 2 for an unknown --only name, 1 for any failure to build or write, 0 on success.
    return 0;
}
