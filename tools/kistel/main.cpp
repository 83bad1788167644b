// kistel: lists, builds and checks Kistel archives (the show's "Kablotz.ks").
//
//   kistel list ARCHIVE
//   kistel add ARCHIVE FILE... [--method zlib|krel|stored] [--note TEXT] [--retry]
//   kistel remove ARCHIVE NAME...
//   kistel extract ARCHIVE [NAME...] [-C DIR]
//   kistel cat ARCHIVE NAME
//   kistel verify ARCHIVE
//
// Exit status: 0 on success, 1 when anything failed, 2 on a bad command line.
#include <CLI/CLI.hpp>
#include <cstdio>
#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "archive/archive.h"
#include "cli/help_format.h"

namespace {

namespace fs = std::filesystem;

constexpr int kOk = 0;
constexpr int kFailed = 1;
constexpr int kUsage = 2;

// The archive's progress marks and reports go to stdout as they come.
void PrintProgress(std::string_view text) {
    std::fwrite(text.data(), 1, text.size(), stdout);
    std::fflush(stdout);
}

void Complain(const std::string& message) {
    std::fprintf(stderr, "kistel: %s\n", message.c_str());
}

// Opens an archive that must already exist (only "add" creates one).
bool OpenExisting(KistelArchive& archive, const std::string& path) {
    std::error_code ec;
    if (!fs::exists(path, ec)) {
        Complain(path + ": no such archive");
        return false;
    }
    if (!archive.Open(path)) {
        Complain(archive.LastError());
        return false;
    }
    return true;
}

int List(const std::string& path) {
    KistelArchive archive;
    if (!OpenExisting(archive, path)) return kFailed;
    std::printf("%-24s %-6s %10s %10s  %s\n", "NAME", "METHOD", "STORED", "ORIGINAL", "NOTE");
    for (const ArchiveEntry& e : archive.GetDirectory()->entries)
        std::printf("%-24s %-6s %10u %10u  %s\n", e.name.c_str(), ArchiveMethodName(e.method),
                    e.storedSize, e.origSize, e.note.c_str());
    return kOk;
}

int Add(const std::string& path, const std::vector<std::string>& files, const std::string& method,
        const std::string& note, bool retry) {
    static const std::map<std::string, int32_t> kMethods = {
        {"zlib", METHOD_ZLIB}, {"krel", METHOD_KREL}, {"stored", METHOD_STORED}};
    KistelArchive archive;
    if (!archive.Open(path)) {
        Complain(archive.LastError());
        return kFailed;
    }
    archive.SetMethod(kMethods.at(method));
    archive.SetProgress(PrintProgress);
    int status = kOk;
    for (const std::string& file : files) {
        const bool added = archive.Add(file, note, retry);
        const int index = added ? archive.GetDirectory()->Count() - 1 : -1;
        if (added && method == "krel" && archive.GetDirectory()->At(index)->origSize > 0)
            std::printf("\n");  // ends the line of the compressor's progress dots
        if (!added) {
            Complain(archive.LastError());
            status = kFailed;
        }
    }
    return status;
}

int Remove(const std::string& path, const std::vector<std::string>& names) {
    KistelArchive archive;
    if (!OpenExisting(archive, path)) return kFailed;
    archive.SetProgress(PrintProgress);
    int status = kOk;
    for (const std::string& name : names) {
        if (!archive.Remove(name)) {
            Complain(archive.LastError());
            status = kFailed;
        }
    }
    return status;
}

int Extract(const std::string& path, std::vector<std::string> names, std::string directory) {
    KistelArchive archive;
    if (!OpenExisting(archive, path)) return kFailed;
    if (names.empty())
        for (const ArchiveEntry& e : archive.GetDirectory()->entries) names.push_back(e.name);
    std::error_code ec;
    fs::create_directories(directory, ec);
    if (!directory.empty() && directory.back() != '/') directory += '/';
    int status = kOk;
    for (const std::string& name : names) {
        if (!archive.Extract(name, directory)) {
            Complain(archive.LastError());
            status = kFailed;
        }
    }
    return status;
}

int Cat(const std::string& path, const std::string& name) {
    KistelArchive archive;
    if (!OpenExisting(archive, path)) return kFailed;
    const auto data = archive.Read(name);
    if (!data) {
        Complain(archive.LastError());
        return kFailed;
    }
    if (std::fwrite(data->data(), 1, data->size(), stdout) != data->size() ||
        std::fflush(stdout) != 0) {
        Complain(path + ": " + name + ": cannot write to standard output");
        return kFailed;
    }
    return kOk;
}

int Verify(const std::string& path) {
    KistelArchive archive;
    if (!OpenExisting(archive, path)) return kFailed;
    int faults = 0;
    const auto& entries = archive.GetDirectory()->entries;
    for (const ArchiveEntry& e : entries) {
        if (!IsSafeEntryName(e.name)) {
            Complain(path + ": entry \"" + e.name +
                     "\" has a name that cannot be extracted safely (empty, \".\", \"..\" or a "
                     "path)");
            ++faults;
            continue;
        }
        const auto data = archive.Read(e.name);
        if (!data) {
            Complain(archive.LastError());
            ++faults;
        } else if (data->size() != e.origSize) {
            Complain(path + ": " + e.name + ": decodes to " + std::to_string(data->size()) +
                     " bytes, not " + std::to_string(e.origSize));
            ++faults;
        }
    }
    if (faults > 0) {
        Complain(path + ": " + std::to_string(faults) + " of " + std::to_string(entries.size()) +
                 " entries are damaged");
        return kFailed;
    }
    std::printf("%s: %zu entries, all sound\n", path.c_str(), entries.size());
    return kOk;
}

}  // namespace

int main(int argc, char** argv) {
    CLI::App app{"kistel - lists, builds and checks Kistel archives"};
    app.require_subcommand(1, 1);
    app.formatter(std::make_shared<HelpFormatter>());
    // The man page's option and command sections, written from these definitions by the build.
    app.add_flag_callback("--help-man",
                          [&app] {
                              std::fputs(ManPageSections(app).c_str(), stdout);
                              throw CLI::Success();
                          })
        ->group("");
    std::string archive;
    std::vector<std::string> items;
    std::string method = "zlib";
    std::string note;
    bool retry = false;
    std::string directory = ".";
    std::string name;

    auto* list = app.add_subcommand("list", "List every entry: name, method, sizes and note");
    list->add_option("archive", archive, "Archive file")->required();

    auto* add = app.add_subcommand("add", "Append files as new entries (creates the archive)");
    add->add_option("archive", archive, "Archive file")->required();
    add->add_option("files", items, "Files to add; each entry is named after its base name")
        ->required();
    add->add_option("--method", method, "Storage method")
        ->check(CLI::IsMember({"zlib", "krel", "stored"}))
        ->capture_default_str();
    add->add_option("--note", note, "Note stored with each entry");
    add->add_flag("--retry", retry, "Store data as it is when compression would enlarge it");

    auto* remove = app.add_subcommand("remove", "Remove entries and close the gaps");
    remove->add_option("archive", archive, "Archive file")->required();
    remove->add_option("names", items, "Entry names")->required();

    auto* extract = app.add_subcommand("extract", "Write entries to files (all when none named)");
    extract->add_option("archive", archive, "Archive file")->required();
    extract->add_option("names", items, "Entry names");
    extract->add_option("-C,--directory", directory, "Target directory")->capture_default_str();

    auto* cat = app.add_subcommand("cat", "Write one entry's decoded bytes to standard output");
    cat->add_option("archive", archive, "Archive file")->required();
    cat->add_option("name", name, "Entry name")->required();

    auto* verify = app.add_subcommand("verify", "Decode every entry and check its size");
    verify->add_option("archive", archive, "Archive file")->required();

    try {
        app.parse(argc, argv);
    } catch (const CLI::ParseError& e) {
        const int code = app.exit(e);
        return code == 0 ? kOk : kUsage;
    }

    if (list->parsed()) return List(archive);
    if (add->parsed()) return Add(archive, items, method, note, retry);
    if (remove->parsed()) return Remove(archive, items);
    if (extract->parsed()) return Extract(archive, items, directory);
    if (cat->parsed()) return Cat(archive, name);
    return Verify(archive);
}
