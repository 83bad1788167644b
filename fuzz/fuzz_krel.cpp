// Decodes arbitrary bytes as a krel block, then round-trips them through the compressor.
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "archive/krel_codec.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    // The compressor's progress dots would flood the fuzzer's output.
    if (!std::freopen("/dev/null", "w", stdout)) std::abort();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    (void)KrelDecompress(data, size);

    const auto block = KrelCompress(data, size);
    const auto back = KrelDecompress(block.data(), block.size());
    if (!back || back->size() != size || (size > 0 && std::memcmp(back->data(), data, size) != 0))
        std::abort();
    return 0;
}
