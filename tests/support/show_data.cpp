/*
 * Writes every file the show loads into one directory. Images are TGA files of flat colours or a
 * deterministic pattern, at the sizes their effects read. The directory also gets twelve copies of
 * one encoded four-frame clip and a silent 44-order module. Pattern and Flat build Surfaces, and
 * Tga encodes each with MakeTga and writes it through WriteFile, which also creates the directory.
 */
#include "show_data.h"

#include <string>
#include <vector>

#include "fixtures.h"
#include "lib/clip_encoder.h"

namespace fixtures {

namespace {

Surface Pattern(int w, int h, uint32_t seed) {
    Surface s(w, h);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            s.At(x, y) = ((x * 7 + seed * 31) & 0xFF) << 16 | ((y * 5 + seed * 17) & 0xFF) << 8 |
                         (((x ^ y) + seed) & 0xFF);
    return s;
}

Surface Flat(int w, int h, uint32_t pixel) {
    Surface s(w, h);
    // Fills the pixel buffer directly as one run of w * h values.
    for (int i = 0; i < w * h; ++i) s.Pixels()[i] = pixel;
    return s;
}

void Tga(const std::filesystem::path& dir, const std::string& name, const Surface& image) {
    WriteFile(dir / name, MakeTga(image));
}

}  // namespace

void WriteShowData(const std::filesystem::path& dir) {
    Tga(dir, "loading.tga", Pattern(320, 200, 1));
    Tga(dir, "kbzlogo.tga", Flat(320, 200, 0x101010));
    Tga(dir, "vindrelle.tga", Pattern(320, 200, 2));
    Tga(dir, "introqvx.tga", Flat(256, 32, 0xC0C0C0));
    Tga(dir, "introprs.tga", Flat(256, 32, 0x80A0C0));
    Tga(dir, "snurr2.tga", Pattern(128, 256, 3));
    for (const char* name : {"clouds.tga", "wobtex3.tga", "wobtex6.tga", "wobtex8.tga",
                             "mctex2.tga", "wobtex3b.tga", "wobtex8b.tga"}) {
        // The seed is the name's fourth character: the five wobtex files all have 't' there and
        // share one pattern, while clouds.tga uses 'u' and mctex2.tga uses 'e'.
        Tga(dir, name, Pattern(256, 256, static_cast<uint32_t>(name[3])));
    }
    Tga(dir, "wob1.tga", Flat(256, 256, 0x808080));
    Tga(dir, "wob3.tga", Pattern(256, 256, 9));
    Tga(dir, "woblight3.tga", Pattern(512, 256, 4));
    for (int n = 1; n <= 24; ++n) {
        char name[32];
        // Names run greet01 to greet24, each with its own size, from 44 by 21 up to 136 by 44, and
        // its own grey.
        std::snprintf(name, sizeof name, "greet%02d.tga", n);
        Tga(dir, name, Flat(40 + n * 4, 20 + n, 0x404040 + static_cast<uint32_t>(n)));
    }
    for (const char* name : {"cred-code.tga", "cred-gfx.tga", "cred-music.tga", "cred-krel.tga",
                             "cred-pixtrel.tga", "cred-morvane.tga", "cred-quillo.tga"}) {
        Tga(dir, name, Flat(60, 20, 0xE0E0E0));
    }
    // Clips: four bright frames each, never black, so tile and quadrant gaps stand out.
    std::vector<Surface> frames;
    for (int f = 0; f < 4; ++f) frames.push_back(Flat(160, 100, 0x80C0A0 + 0x101010 * f));
    // The clip is encoded once, and the same bytes are written under every clip name.
    const std::vector<uint8_t> clip = EncodeAnim(frames, AnimEncodeOptions{});
    for (const char* name :
         {"burn.anm", "carflip.anm", "saab.anm", "bluecrsh.anm", "mig1.anm", "mig2.anm", "zump.anm",
          "boatflip.anm", "boatflip2.anm", "ravv2.anm", "v850.anm", "nascar.anm"}) {
        WriteFile(dir / name, clip);
    }
    // 44 orders at 3.84 s each give about 169 s of module.
    WriteFile(dir / "kablotz.xm", MakeSilentXm(44));
}

}  // namespace fixtures
