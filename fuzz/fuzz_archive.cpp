// Opens arbitrary bytes as an archive file and reads every entry it lists. The bytes live in a
// memory file (memfd), rewritten for every input, so no run touches the disk.
#include <sys/mman.h>
#include <unistd.h>

#include <cstdlib>
#include <string>

#include "archive/archive.h"

namespace {
int g_memory = -1;
std::string g_path;
}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    g_memory = ::memfd_create("fuzz-archive", 0);
    if (g_memory < 0) std::abort();
    g_path = "/proc/self/fd/" + std::to_string(g_memory);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (::ftruncate(g_memory, 0) != 0) std::abort();
    for (size_t done = 0; done < size;) {
        const ssize_t n = ::pwrite(g_memory, data + done, size - done, static_cast<off_t>(done));
        if (n <= 0) std::abort();
        done += static_cast<size_t>(n);
    }

    KistelArchive archive;
    if (archive.OpenReadOnly(g_path).ok()) {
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
