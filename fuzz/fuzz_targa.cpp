// Decodes arbitrary bytes as a TGA image.
#include <cstdlib>

#include "image/targa.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const auto surface = LoadTargaFromMemory(data, size);
    if (surface && (!*surface || (*surface)->Width() <= 0 || (*surface)->Height() <= 0))
        std::abort();
    return 0;
}
