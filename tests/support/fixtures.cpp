/*
 * Writes the small files tests need on disk. TempDir makes a unique directory with mkdtemp and
 * removes its whole tree on destruction. WriteFile and ReadFile move raw bytes to and from a path.
 * MakeTga encodes a Surface as an uncompressed TGA, and MakeSilentXm builds a silent XM module.
 * Both encoders return bytes in memory and write nothing, so callers pass the result to WriteFile.
 * The Put helpers write the little-endian fields of the XM layout.
 */
#include "fixtures.h"

#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <fstream>
#include <iterator>
#include <random>
#include <stdexcept>

namespace fixtures {

TempDir::TempDir() {
    // mkdtemp replaces the trailing six X characters in place, so the template must be a writable
    // buffer; std::string::data() gives a non-const pointer since C++17.
    std::string tmpl = (std::filesystem::temp_directory_path() / "kablotz-test-XXXXXX").string();
    if (!mkdtemp(tmpl.data())) throw std::runtime_error("mkdtemp failed");
    path_ = tmpl;
}

TempDir::~TempDir() {
    std::error_code ec;
    // The error_code overload keeps the destructor from throwing when the tree is already gone or
    // cannot be removed; such failures are ignored.
    std::filesystem::remove_all(path_, ec);
}

void WriteFile(const std::filesystem::path& path, const std::vector<uint8_t>& bytes) {
    // Missing parent directories are made first, so a caller can write a nested path such as
    // data/x.tga into a fresh TempDir.
    std::filesystem::create_directories(path.parent_path());
    std::ofstream f(path, std::ios::binary);
    f.write(reinterpret_cast<const char*>(bytes.data()),
            static_cast<std::streamsize>(bytes.size()));
}

std::vector<uint8_t> ReadFile(const std::filesystem::path& path) {
    std::ifstream f(path, std::ios::binary);
    // Reads the stream to its end; a missing or unreadable file gives an empty vector, not an
    // error.
    return std::vector<uint8_t>(std::istreambuf_iterator<char>(f), {});
}

std::vector<uint8_t> MakeTga(const Surface& image, int bits) {
    const int w = image.Width();
    const int h = image.Height();
    // The 18-byte header starts zeroed: no image ID, no colour map, origin 0,0 and descriptor 0,
    // which puts the image origin at the bottom left.
    std::vector<uint8_t> out(18, 0);
    out[2] = 2;  // uncompressed true colour
    // Width and height are little-endian 16-bit values; a 320 by 200 image writes 0x40 0x01 and
    // then 0xC8 0x00.
    out[12] = static_cast<uint8_t>(w & 0xFF);
    out[13] = static_cast<uint8_t>(w >> 8);
    out[14] = static_cast<uint8_t>(h & 0xFF);
    out[15] = static_cast<uint8_t>(h >> 8);
    out[16] = static_cast<uint8_t>(bits);
    for (int row = h - 1; row >= 0; --row) {  // bottom row first
        for (int x = 0; x < w; ++x) {
            const uint32_t p = image.At(x, row);
            // Pixels are 0x00RRGGBB and are written low byte first, as B, G, R; 32-bit output adds
            // an opaque alpha byte of 0xFF.
            out.push_back(static_cast<uint8_t>(p));
            out.push_back(static_cast<uint8_t>(p >> 8));
            out.push_back(static_cast<uint8_t>(p >> 16));
            if (bits == 32) out.push_back(0xFF);
        }
    }
    return out;
}

namespace {
void Put16(std::vector<uint8_t>& v, int value) {
    v.push_back(static_cast<uint8_t>(value & 0xFF));
    v.push_back(static_cast<uint8_t>((value >> 8) & 0xFF));
}
void Put32(std::vector<uint8_t>& v, uint32_t value) {
    Put16(v, static_cast<int>(value & 0xFFFF));
    Put16(v, static_cast<int>(value >> 16));
}
void PutText(std::vector<uint8_t>& v, const char* text, size_t size) {
    // Copies at most size characters and pads with spaces to exactly size bytes, so each field
    // keeps its fixed width; "test" in 20 bytes becomes 4 letters and 16 spaces.
    const size_t n = std::min(std::strlen(text), size);
    v.insert(v.end(), text, text + n);
    v.insert(v.end(), size - n, ' ');
}
}  // namespace

std::vector<uint8_t> MakeSilentXm(int orders, int channels) {
    std::vector<uint8_t> v;
    // Fields follow the XM header's fixed order, starting with the 17-byte ID text and then the
    // 0x1A byte after the module name.
    PutText(v, "Extended Module: ", 17);
    PutText(v, "test", 20);
    v.push_back(0x1A);
    PutText(v, "kablotz tests", 20);
    Put16(v, 0x0104);
    Put32(v, 276);  // header size from here: 20 bytes of fields + 256 orders
    Put16(v, orders);
    Put16(v, 0);  // restart position
    Put16(v, channels);
    Put16(v, 1);  // patterns
    Put16(v, 0);  // instruments
    Put16(v, 1);  // linear frequency table
    Put16(v, 6);  // speed
    Put16(v, 250);
    v.insert(v.end(), 256, 0);  // every order plays pattern 0
    // Pattern 0: 64 rows of empty packed notes.
    Put32(v, 9);
    // Packing type 0, then the row count and the byte size of the packed data, which is one byte
    // per cell.
    v.push_back(0);
    Put16(v, 64);
    Put16(v, 64 * channels);
    // Each cell is the single byte 0x80: the packed flag with no fields after it, so the cell is
    // empty; 4 channels give 256 bytes for the pattern.
    v.insert(v.end(), static_cast<size_t>(64 * channels), 0x80);
    return v;
}

}  // namespace fixtures
