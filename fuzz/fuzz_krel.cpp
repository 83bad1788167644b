// Round trip: arbitrary bytes (up to 64 KiB, where the compressor's cost grows) through the
// compressor and back must give the same bytes.
#include <cstdlib>
#include <cstring>

#include "archive/krel_codec.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size > 65536) return 0;
    const auto block = KrelCompress(data, size);
    const auto back = KrelDecompress(block.data(), block.size());
    if (!back || back->size() != size || (size > 0 && std::memcmp(back->data(), data, size) != 0))
        std::abort();
    return 0;
}
