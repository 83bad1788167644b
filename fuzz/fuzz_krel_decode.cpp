// Decodes arbitrary bytes as a krel block: the decoder alone, as the archive reader uses it.
#include <cstddef>
#include <cstdint>

#include "archive/krel_codec.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    (void)KrelDecompress(data, size);
    return 0;
}
