// Clip files: parsing, then both decoders on every frame and a few draws.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "anim/anim.h"
#include "anim/anim_draw.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    CAnim anim;
    if (!anim.Parse(data, size)) return 0;
    // Flags from the input's last bytes, so that every decoder path is reached.
    uint32_t flags = 0;
    for (size_t i = 0; i < 4 && i < size; ++i) flags = flags << 8 | data[size - 1 - i];

    std::vector<uint32_t> out;
    for (int i = 0; i < anim.GetFrameCount(); ++i) {
        const CYCrCbFrame* frame = anim.Frame(i);
        if (!frame->HasPlanes()) continue;
        const size_t pixels =
            static_cast<size_t>(frame->Width()) * static_cast<size_t>(frame->Height());
        if (pixels > (size_t{1} << 20)) continue;  // keeps the fuzzer fast; Parse caps sizes anyway
        out.assign(pixels, 0);
        frame->Decode(out.data(), flags);
        out.assign(pixels * 4, 0);
        frame->DecodeDouble(out.data(), flags);
        frame->DecodeDouble(out.data(), flags | FRAME_BLOCKY);
    }
    // Parse has bounded the header's size (at most 2^22 pixels), so every accepted clip is drawn.
    {
        Surface surface(anim.Width(), anim.Height());
        for (int p = -2; p < 6; ++p) anim.DrawFrame(surface, flags, p, 4);
        DrawAnim(surface, anim, 0, static_cast<int>(flags), 0, flags, 3, 0.7f, 4, true);
        Surface doubled(anim.Width() * 2, anim.Height() * 2);
        DrawAnimTiled(doubled, anim, 0, 1, flags, 0, 1, 0.3f, 2, false, 2, 3);
    }
    return 0;
}
