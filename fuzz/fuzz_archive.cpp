// Opens arbitrary bytes as an archive file and reads every entry it lists.
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "archive/archive.h"

namespace {
std::string g_path;
}

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    g_path = "/tmp/fuzz-archive-" + std::to_string(::getpid()) + ".ks";
    std::atexit([] { std::remove(g_path.c_str()); });
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    FILE* f = std::fopen(g_path.c_str(), "wb");
    if (!f) std::abort();
    if (std::fwrite(data, 1, size, f) != size || std::fclose(f) != 0) std::abort();

    KistelArchive archive;
    if (archive.Open(g_path)) {
        const ArchiveDirectory* directory = archive.GetDirectory();
        for (int i = 0; i < directory->Count(); ++i) {
            const ArchiveEntry* entry = directory->At(i);
            const auto bytes = archive.Read(entry->name);
            // A read that succeeds delivers exactly the recorded size.
            if (bytes && archive.Find(entry->name) == i && bytes->size() != entry->origSize)
                std::abort();
        }
        (void)archive.Read("missing");
        archive.Close();
    }
    return 0;
}
