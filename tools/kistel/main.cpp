// kistel: lists, builds and checks Kistel archives (the show's "Kablotz.ks").
//
//   kistel list ARCHIVE
//   kistel add ARCHIVE FILE... [--method zlib|krel|stored] [--note TEXT] [--retry] [--replace]
//              [--as NAME]
//   kistel remove ARCHIVE NAME...
//   kistel extract ARCHIVE [NAME...] [-C DIR]
//   kistel cat ARCHIVE NAME
//   kistel verify ARCHIVE
//
// Exit status: 0 on success, 1 when anything failed, 2 on a bad command line.
//
// Writers lock the archive: a second kistel changing the same archive waits for the first
// (saying so on stderr), and readers wait for a change under way. Entries added by kistel carry
// a CRC-32 of their contents at the end of their note, which verify checks. A PNG added under
// a name ending ".tga" is converted into the show's TGA form (24 bits, bottom-up rows).
#include <CLI/CLI.hpp>
#include <algorithm>
#include <cctype>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "archive/archive.h"
#include "cli/help_format.h"
#include "image/png_reader.h"
#include "image/targa_writer.h"
#include "lib/archive_writer.h"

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

// Opens an archive that must already exist (only "add" creates one): to change it, or to read
// it once no change is under way.
bool OpenExisting(ArchiveWriter& archive, const std::string& path, bool change) {
    std::error_code ec;
    if (!fs::exists(path, ec) && !fs::is_symlink(path, ec)) {
        Complain(path + ": no such archive");
        return false;
    }
    archive.SetWaitReport(Complain);
    const Result<void> opened =
        change ? archive.Open(path) : archive.OpenReadOnly(path, ArchiveWriter::Lock::kShared);
    if (!opened) {
        Complain(opened.error());
        return false;
    }
    return true;
}

bool EndsWith(const std::string& text, std::string_view tail) {
    if (text.size() < tail.size()) return false;
    return std::equal(
        tail.begin(), tail.end(), text.end() - static_cast<ptrdiff_t>(tail.size()),
        [](char a, char b) { return std::tolower(static_cast<unsigned char>(a)) == b; });
}

std::string BaseName(const std::string& path) {
    std::string unified = path;
    std::replace(unified.begin(), unified.end(), '\\', '/');
    const size_t slash = unified.rfind('/');
    return slash == std::string::npos ? unified : unified.substr(slash + 1);
}

// The bytes an entry gets from a file: the file as it is, or a PNG converted into the show's
// TGA form when the entry's name ends ".tga". Nothing, with a message, when that fails.
std::optional<std::vector<uint8_t>> EntryBytes(const std::string& file, const std::string& name) {
    std::ifstream in(file, std::ios::binary);
    std::string unified = file;  // a path written with backslashes names the same file
    std::replace(unified.begin(), unified.end(), '\\', '/');
    if (!in && unified != file) in.open(unified, std::ios::binary);
    if (!in) {
        Complain(file + ": cannot open");
        return std::nullopt;
    }
    std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)), {});
    if (in.bad()) {
        Complain(file + ": cannot read");
        return std::nullopt;
    }
    if (!EndsWith(name, ".tga") || !LooksLikePng(bytes.data(), bytes.size())) return bytes;
    const auto picture = DecodePng(bytes.data(), bytes.size());
    std::vector<uint8_t> tga = picture ? EncodeTarga(**picture) : std::vector<uint8_t>{};
    if (tga.empty()) {
        Complain(file + ": cannot convert to " + name + ": " +
                 (picture ? std::string("larger than a TGA can hold") : picture.error()));
        return std::nullopt;
    }
    std::printf("%s: %dx%d PNG converted to a 24-bit TGA\n", file.c_str(), (*picture)->Width(),
                (*picture)->Height());
    return tga;
}

int List(const std::string& path) {
    ArchiveWriter archive;
    if (!OpenExisting(archive, path, false)) return kFailed;
    std::printf("%-24s %-6s %10s %10s  %s\n", "NAME", "METHOD", "STORED", "ORIGINAL", "NOTE");
    for (const ArchiveEntry& e : archive.GetDirectory()->entries)
        std::printf("%-24s %-6s %10u %10u  %s\n", e.name.c_str(), ArchiveMethodName(e.method),
                    e.storedSize, e.origSize, e.note.c_str());
    return kOk;
}

struct AddOptions {
    std::string method = "zlib";
    std::string note;
    std::string as;  // the entry's name, for a single file
    bool retry = false;
    bool replace = false;
};

int Add(const std::string& path, const std::vector<std::string>& files, const AddOptions& o) {
    static const std::map<std::string, int32_t> kMethods = {
        {"zlib", METHOD_ZLIB}, {"krel", METHOD_KREL}, {"stored", METHOD_STORED}};
    if (!o.as.empty() && files.size() != 1) {
        Complain("--as names one entry: give exactly one file");
        return kUsage;
    }
    ArchiveWriter archive;
    archive.SetWaitReport(Complain);
    if (auto opened = archive.Open(path); !opened) {
        Complain(opened.error());
        return kFailed;
    }
    (void)archive.SetMethod(kMethods.at(o.method));  // the option's values are the methods
    archive.SetProgress(PrintProgress);
    archive.SetChecksums(true);
    archive.SetReplacing(o.replace);
    int status = kOk;
    for (const std::string& file : files) {
        const std::string name = o.as.empty() ? BaseName(file) : o.as;
        const auto bytes = EntryBytes(file, name);
        if (!bytes) {
            status = kFailed;
            continue;
        }
        if (auto added = archive.AddMemory(name, *bytes, o.note, o.retry); !added) {
            Complain(added.error());
            status = kFailed;
            continue;
        }
        const int index = archive.Find(name);
        if (o.method == "krel" && archive.GetDirectory()->At(index)->origSize > 0)
            std::printf("\n");  // ends the line of the compressor's progress dots
    }
    return status;
}

int Remove(const std::string& path, const std::vector<std::string>& names) {
    ArchiveWriter archive;
    if (!OpenExisting(archive, path, true)) return kFailed;
    archive.SetProgress(PrintProgress);
    int status = kOk;
    for (const std::string& name : names) {
        if (auto removed = archive.Remove(name); !removed) {
            Complain(removed.error());
            status = kFailed;
        }
    }
    return status;
}

int Extract(const std::string& path, std::vector<std::string> names, std::string directory) {
    ArchiveWriter archive;
    if (!OpenExisting(archive, path, false)) return kFailed;
    if (names.empty())
        for (const ArchiveEntry& e : archive.GetDirectory()->entries) names.push_back(e.name);
    std::error_code ec;
    fs::create_directories(directory, ec);
    if (!directory.empty() && directory.back() != '/') directory += '/';
    int status = kOk;
    for (const std::string& name : names) {
        if (auto extracted = archive.Extract(name, directory); !extracted) {
            Complain(extracted.error());
            status = kFailed;
        }
    }
    return status;
}

int Cat(const std::string& path, const std::string& name) {
    ArchiveWriter archive;
    if (!OpenExisting(archive, path, false)) return kFailed;
    const auto data = archive.Read(name);
    if (!data) {
        Complain(data.error());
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
    ArchiveWriter archive;
    if (!OpenExisting(archive, path, false)) return kFailed;
    const std::vector<std::string> faults = archive.Verify();
    for (const std::string& fault : faults) Complain(fault);
    const auto& entries = archive.GetDirectory()->entries;
    const auto count = [](size_t n, const char* one, const char* more) {
        return std::to_string(n) + " " + (n == 1 ? one : more);
    };
    if (!faults.empty()) {
        Complain(path + ": not sound: " + count(faults.size(), "fault", "faults") + " in " +
                 count(entries.size(), "entry", "entries"));
        return kFailed;
    }
    const auto checked = std::count_if(entries.begin(), entries.end(), [](const ArchiveEntry& e) {
        return NoteChecksum(e.note).has_value();
    });
    std::printf("%s: %s, all sound (%zu with checksums)\n", path.c_str(),
                count(entries.size(), "entry", "entries").c_str(), static_cast<size_t>(checked));
    return kOk;
}

}  // namespace

int main(int argc, char** argv) {
    CLI::App app{"kistel - lists, builds and checks Kistel archives"};
    app.set_version_flag("--version", std::string("kistel ") + KABLOTZ_VERSION);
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
    AddOptions addOptions;
    std::string directory = ".";
    std::string name;

    auto* list = app.add_subcommand("list", "List every entry: name, method, sizes and note");
    list->add_option("archive", archive, "Archive file")->required();

    auto* add = app.add_subcommand("add", "Append files as new entries (creates the archive)");
    add->footer(
        "Each entry's note ends with the CRC-32 of its contents, which verify checks. A PNG added "
        "under a name ending .tga is converted into the show's TGA form (24 bits, rows "
        "bottom-up). Another kistel changing the archive is waited for.");
    add->add_option("archive", archive, "Archive file")->required();
    add->add_option("files", items, "Files to add; each entry is named after its base name")
        ->required();
    add->add_option("--method", addOptions.method, "Storage method")
        ->check(CLI::IsMember({"zlib", "krel", "stored"}))
        ->capture_default_str();
    add->add_option("--note", addOptions.note, "Note stored with each entry");
    add->add_flag("--retry", addOptions.retry,
                  "Store data as it is when compression would enlarge it");
    add->add_flag("--replace", addOptions.replace,
                  "Replace an entry of the same name in one step, in its place (without this, "
                  "an existing name is an error)");
    add->add_option("--as", addOptions.as,
                    "Name of the entry (one file only), e.g. --as loading.tga for picture.png");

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

    auto* verify =
        app.add_subcommand("verify", "Decode every entry and check its size and checksum");
    verify->footer(
        "Every entry is decoded to the end of its stream, repeated names included; also reported: "
        "names that cannot be extracted safely, a header that counts fewer entries than the file "
        "holds, and bytes after the last entry.");
    verify->add_option("archive", archive, "Archive file")->required();

    try {
        app.parse(argc, argv);
    } catch (const CLI::ParseError& e) {
        const int code = app.exit(e);
        return code == 0 ? kOk : kUsage;
    }

    if (list->parsed()) return List(archive);
    if (add->parsed()) return Add(archive, items, addOptions);
    if (remove->parsed()) return Remove(archive, items);
    if (extract->parsed()) return Extract(archive, items, directory);
    if (cat->parsed()) return Cat(archive, name);
    return Verify(archive);
}
