// showdata: generates every picture, clip and the module of the show into DIR/data/ and
// packs them into DIR/Kablotz.ks.
#include <CLI/CLI.hpp>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <sstream>

#include "generator.h"
#include "icon.h"
#include "image_files.h"
#include "music/soundtrack.h"

int main(int argc, char** argv) {
    CLI::App app{"showdata: generates the show's pictures, clips and module"};
    std::string outDir;
    int jobs = 2;
    std::string contactSheet;
    app.add_option("--out", outDir, "directory receiving data/ and Kablotz.ks")->required();
    app.add_option("--jobs", jobs, "threads to paint with")->check(CLI::Range(1, 64));
    app.add_option("--contact-sheet", contactSheet, "also write a PNG of everything");
    std::vector<std::string> only;
    app.add_option("--only", only, "make only these files (names like clouds.tga)")->delimiter(',');
    CLI11_PARSE(app, argc, argv);

    auto start = std::chrono::steady_clock::now();
    GeneratorOptions options;
    options.outDir = outDir;
    options.jobs = jobs;
    options.contactSheet = contactSheet;
    if (!only.empty())
        options.wanted = [only](const std::string& name) {
            return std::find(only.begin(), only.end(), name) != only.end();
        };
    options.progress = [](const std::string& line) { std::printf("showdata: %s\n", line.c_str()); };

    std::ifstream score(KABLOTZ_CONTENT_DIR "/score.txt", std::ios::binary);
    if (score) {
        std::stringstream text;
        text << score.rdbuf();
        std::string error;
        std::vector<uint8_t> module = BuildSoundtrack(text.str(), &error);
        if (module.empty())
            std::printf("showdata: warning: kablotz.xm not written: %s\n", error.c_str());
        else
            options.extraFiles.push_back({"kablotz.xm", std::move(module), true});
    } else {
        std::printf("showdata: warning: kablotz.xm not written: no score at %s\n",
                    KABLOTZ_CONTENT_DIR "/score.txt");
    }

    std::string error;
    if (!RunGenerator(options, &error)) {
        std::fprintf(stderr, "showdata: %s\n", error.c_str());
        return 1;
    }
    // The desktop icon goes beside the data, outside the archive.
    if (options.wanted == nullptr || options.wanted("kablotz.png")) {
        if (!WritePng(outDir + "/kablotz.png", AppIcon().ToSurface(), &error)) {
            std::fprintf(stderr, "showdata: %s\n", error.c_str());
            return 1;
        }
    }
    double seconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    std::printf("showdata: done in %.1f s\n", seconds);
    return 0;
}
