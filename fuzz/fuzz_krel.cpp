// Decodes arbitrary bytes as a krel block, then round-trips them through the compressor.
#include <cstdlib>
#include <cstring>

#include "archive/krel_codec.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    (void)KrelDecompress(data, size);

    const auto block = KrelCompress(data, size);
    const auto back = KrelDecompress(block.data(), block.size());
    if (!back || back->size() != size || (size > 0 && std::memcmp(back->data(), data, size) != 0))
        std::abort();
    return 0;
}
