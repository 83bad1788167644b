/*
 * Paints the catalogue, encodes it and writes it out. RunTasks hands numbered tasks to worker
 * threads. RenderContent turns the filtered catalogue into one task per picture and one per clip
 * frame, each writing a preallocated slot, so the output order follows the catalogue whatever the
 * thread count. RunGenerator then encodes pictures as TGA and clips in parallel, checks that every
 * clip encoded before writing anything, writes all files under data/, packs or updates the archive
 * and draws the contact sheet last.
 */
#include "generator.h"

#include <atomic>
#include <exception>
#include <filesystem>
#include <mutex>
#include <thread>

#include "archive_packing.h"
#include "clip_encoding.h"
#include "contact_sheet.h"
#include "content.h"
#include "image/png_writer.h"
#include "image_files.h"

void RunTasks(int jobs, int count, const std::function<void(int)>& task) {
    // Clamps to 1..count; a count of zero or less takes the sequential path, which then does
    // nothing.
    jobs = std::max(1, std::min(jobs, count));
    if (jobs == 1) {
        for (int i = 0; i < count; ++i) task(i);
        return;
    }
    // A failing task (a missing font, say) stops the others from taking new work; the first
    // failure is passed on to the caller once every thread has finished.
    std::atomic<int> next{0};
    std::mutex failMutex;
    std::exception_ptr failure;
    std::vector<std::thread> workers;
    for (int j = 0; j < jobs; ++j)
        workers.emplace_back([&] {
            // The atomic post-increment gives each index to exactly one thread; a thread stops
            // once it draws an index at or past count.
            for (int i = next++; i < count; i = next++) {
                try {
                    task(i);
                } catch (...) {
                    std::lock_guard<std::mutex> lock(failMutex);
                    if (!failure) failure = std::current_exception();
                    // Pushing next to count ends every later draw; tasks already running still
                    // finish.
                    next = count;
                }
            }
        });
    for (std::thread& t : workers) t.join();
    if (failure) std::rethrow_exception(failure);
}

Content RenderContent(int jobs, const std::function<bool(const std::string&)>& wanted,
                      const Progress& progress) {
    std::vector<PictureSpec> pictureSpecs;
    for (PictureSpec& p : ShowPictures())
        if (!wanted || wanted(p.name)) pictureSpecs.push_back(std::move(p));
    std::vector<ClipSpec> clipSpecs;
    for (ClipSpec& c : ShowClips())
        if (!wanted || wanted(c.name)) clipSpecs.push_back(std::move(c));

    Content content;
    // The slots are sized before any thread starts, so the vectors never reallocate while tasks
    // write into them.
    content.pictures.resize(pictureSpecs.size());
    content.clips.resize(clipSpecs.size());
    // One task per picture and one per clip frame, so the threads share the work evenly;
    // every task writes only its own slot.
    struct Task {
        int picture = -1, clip = -1, frame = -1;
    };
    std::vector<Task> tasks;
    for (size_t i = 0; i < pictureSpecs.size(); ++i) tasks.push_back({static_cast<int>(i), -1, -1});
    for (size_t c = 0; c < clipSpecs.size(); ++c) {
        content.clips[c].name = clipSpecs[c].name;
        content.clips[c].frames.resize(static_cast<size_t>(clipSpecs[c].frames));
        for (int f = 0; f < clipSpecs[c].frames; ++f) tasks.push_back({-1, static_cast<int>(c), f});
    }
    // Counts each clip's unfinished frames. Only the decrement that reaches zero reports, so each
    // clip is announced once, whichever of its frames finishes last.
    std::vector<std::atomic<int>> framesLeft(clipSpecs.size());
    for (size_t c = 0; c < clipSpecs.size(); ++c) framesLeft[c] = clipSpecs[c].frames;
    std::mutex report;
    // Serialises the progress callback, which worker threads call concurrently.
    auto say = [&](const std::string& line) {
        if (!progress) return;
        std::lock_guard<std::mutex> lock(report);
        progress(line);
    };
    RunTasks(jobs, static_cast<int>(tasks.size()), [&](int i) {
        const Task& t = tasks[static_cast<size_t>(i)];
        if (t.picture >= 0) {
            const PictureSpec& spec = pictureSpecs[static_cast<size_t>(t.picture)];
            Picture& out = content.pictures[static_cast<size_t>(t.picture)];
            out.name = spec.name;
            out.archived = spec.archived;
            out.image = spec.make();
            say("painted " + spec.name + " (" + std::to_string(out.image.Width()) + "x" +
                std::to_string(out.image.Height()) + ")");
        } else {
            const ClipSpec& spec = clipSpecs[static_cast<size_t>(t.clip)];
            content.clips[static_cast<size_t>(t.clip)].frames[static_cast<size_t>(t.frame)] =
                spec.frame(static_cast<float>(t.frame) / spec.frames);
            if (--framesLeft[static_cast<size_t>(t.clip)] == 0)
                say("rendered " + spec.name + " (" + std::to_string(spec.frames) + " frames)");
        }
    });
    return content;
}

Result<GeneratorReport> RunGenerator(const GeneratorOptions& options) {
    auto say = [&](const std::string& line) {
        if (options.progress) options.progress(line);
    };
    namespace fs = std::filesystem;
    fs::path dataDir = fs::path(options.outDir) / "data";
    std::error_code ec;
    fs::create_directories(dataDir, ec);
    if (ec) return Fail("cannot create " + dataDir.string() + ": " + ec.message());

    Content content;
    try {
        // A painter's exception, rethrown by RunTasks, becomes a failed result here.
        content = RenderContent(options.jobs, options.wanted, options.progress);
    } catch (const std::exception& e) {
        return Fail(e.what());
    }

    std::vector<DataFile> files;
    for (const Picture& p : content.pictures)
        files.push_back({p.name, EncodeTga(p.image), p.archived});
    // Every slot starts as a failure, so only the clips that EncodeClip filled in pass the check
    // below.
    std::vector<Result<std::vector<uint8_t>>> encoded(content.clips.size(), Fail("not encoded"));
    RunTasks(options.jobs, static_cast<int>(content.clips.size()), [&](int i) {
        encoded[static_cast<size_t>(i)] = EncodeClip(content.clips[static_cast<size_t>(i)].frames);
    });
    for (size_t i = 0; i < content.clips.size(); ++i) {
        // A show with a clip missing cannot run: nothing is written then.
        if (!encoded[i])
            return Fail(content.clips[i].name + " could not be encoded: " + encoded[i].error());
    }
    for (size_t i = 0; i < content.clips.size(); ++i) {
        // The sheet shows the clips as the show will decode them.
        if (!options.contactSheet.empty()) {
            // Decoding reads encoded[i] before the push below moves its bytes out. When the
            // decoded frame count differs, the sheet keeps the painted frames.
            std::vector<Canvas> decoded = DecodeClip(*encoded[i]);
            if (decoded.size() == content.clips[i].frames.size())
                content.clips[i].frames = std::move(decoded);
        }
        files.push_back({content.clips[i].name, std::move(*encoded[i]), true});
    }
    // Extra files go last, so they are written and packed after the pictures and clips.
    for (const DataFile& f : options.extraFiles) files.push_back(f);

    for (const DataFile& f : files) {
        // Every file is written under data/, including those whose archived flag is false.
        if (Result<void> wrote = WriteFileBytes((dataDir / f.name).string(), f.bytes); !wrote)
            return wrote.failure();
        say("wrote data/" + f.name + " (" + std::to_string(f.bytes.size()) + " bytes)");
    }

    std::string archivePath = (fs::path(options.outDir) / "Kablotz.ks").string();
    GeneratorReport report;
    // With a filter, the existing archive is updated and the names it kept are reported; without
    // one, the archive is packed anew from these files.
    if (options.wanted) {
        Result<std::vector<std::string>> updated = UpdateArchive(archivePath, files);
        if (!updated) return updated.failure();
        report.kept = std::move(*updated);
    } else if (Result<void> packed = PackArchive(archivePath, files); !packed) {
        return packed.failure();
    }
    say("packed " + archivePath + " (" + std::to_string(fs::file_size(archivePath, ec)) +
        " bytes)");

    // Drawn last, from content whose clip frames were replaced by their decoded versions above.
    if (!options.contactSheet.empty()) {
        if (Result<void> wrote = WritePng(options.contactSheet, ContactSheet(content).ToSurface(),
                                          PngCompression::kSmallest);
            !wrote)
            return wrote.failure();
        say("wrote contact sheet " + options.contactSheet);
    }
    return report;
}
