/*
 * Decodes UTF-8 into code points and sets them with one FreeType face, caching each rendered glyph
 * under its pixel size and code point. Width, Draw, Ascent and Descent all go through GlyphOf,
 * which sets the face's size only on a cache miss. Draw and Width keep the pen in 1/64 pixels and
 * round at each glyph, so Draw returns exactly x plus Width. Wrap measures candidate lines with
 * Width, breaking between code points only when a word is too wide.
 */
#include "image/text.h"

#include <ft2build.h>

#include "image/blend.h"
#include FT_FREETYPE_H

#include <algorithm>
#include <unordered_map>

namespace {

constexpr uint32_t kReplacement = 0xFFFD;

// The next code point of UTF-8 text at `i`, moving `i` past it; U+FFFD for a malformed
// sequence (one byte consumed).
uint32_t NextCodepoint(std::string_view text, size_t& i) {
    const auto byte = [&](size_t k) { return static_cast<unsigned char>(text[k]); };
    const unsigned char lead = byte(i);
    if (lead < 0x80) {
        ++i;
        return lead;
    }
    int extra = 0;
    uint32_t code = 0;
    uint32_t least = 0;
    // The lead byte's high bits give the count of continuation bytes; least is the smallest code
    // point that length may encode, so an overlong form such as C0 80 is refused.
    if ((lead & 0xE0) == 0xC0) {
        extra = 1, code = lead & 0x1F, least = 0x80;
    } else if ((lead & 0xF0) == 0xE0) {
        extra = 2, code = lead & 0x0F, least = 0x800;
    } else if ((lead & 0xF8) == 0xF0) {
        extra = 3, code = lead & 0x07, least = 0x10000;
    } else {
        ++i;
        return kReplacement;
    }
    // The sequence needs bytes i through i + extra; if the last lies past the text, only the lead
    // byte is consumed.
    if (i + static_cast<size_t>(extra) >= text.size()) {
        ++i;
        return kReplacement;
    }
    for (int k = 1; k <= extra; ++k) {
        const unsigned char next = byte(i + k);
        if ((next & 0xC0) != 0x80) {
            ++i;
            return kReplacement;
        }
        code = (code << 6) | (next & 0x3F);
    }
    i += static_cast<size_t>(extra) + 1;
    // Checked once the whole sequence is consumed, so an overlong form, a surrogate or a value
    // past U+10FFFF is replaced as one unit.
    if (code < least || code > 0x10FFFF || (code >= 0xD800 && code < 0xE000)) return kReplacement;
    return code;
}

}  // namespace

std::string DejaVuSansPath(bool bold) {
    return bold ? "/usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf"
                : "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";
}

struct Font::Glyph {
    int left = 0;  // from the pen to the bitmap's left edge
    int top = 0;   // from the baseline up to the bitmap's top row
    int width = 0;
    int height = 0;
    int advance = 0;  // in 1/64 pixels
    std::vector<uint8_t> coverage;
};

struct Font::Impl {
    FT_Library library = nullptr;
    FT_Face face = nullptr;
    int size = 0;  // the pixel size the face is set to
    std::unordered_map<uint64_t, Glyph> glyphs;

    ~Impl() {
        if (face) FT_Done_Face(face);
        if (library) FT_Done_FreeType(library);
    }
    void SetSize(int pixelSize) {
        if (pixelSize == size) return;
        FT_Set_Pixel_Sizes(face, 0, static_cast<FT_UInt>(pixelSize));
        size = pixelSize;
    }
};

Font::Font(std::unique_ptr<Impl> impl) : impl_(std::move(impl)) {}

Font::~Font() = default;

Result<std::unique_ptr<Font>> Font::Open(const std::string& path) {
    auto impl = std::make_unique<Impl>();
    if (FT_Init_FreeType(&impl->library) != 0) return Fail("FreeType did not start");
    if (FT_New_Face(impl->library, path.c_str(), 0, &impl->face) != 0)
        return Fail("cannot read the font " + path);
    if (!FT_IS_SCALABLE(impl->face)) return Fail("not a scalable font: " + path);
    return std::unique_ptr<Font>(new Font(std::move(impl)));
}

const Font::Glyph& Font::GlyphOf(uint32_t codepoint, int pixelSize) {
    // Pixel size in the high 32 bits, code point in the low: size 16 and 'A' give
    // 0x0000001000000041, so each size has its own glyphs.
    const uint64_t key = (static_cast<uint64_t>(pixelSize) << 32) | codepoint;
    if (const auto found = impl_->glyphs.find(key); found != impl_->glyphs.end())
        return found->second;
    Glyph glyph;
    impl_->SetSize(pixelSize);
    FT_Face face = impl_->face;
    FT_UInt index = FT_Get_Char_Index(face, codepoint);
    // A code point the face lacks maps to index 0; the face's U+FFFD glyph is tried instead, and
    // if that is missing too, index 0 stays.
    if (index == 0) index = FT_Get_Char_Index(face, kReplacement);
    // On a load failure the empty glyph is still cached, drawing nothing and advancing zero, so it
    // is not retried.
    if (FT_Load_Glyph(face, index, FT_LOAD_RENDER | FT_LOAD_TARGET_LIGHT) == 0) {
        const FT_GlyphSlot slot = face->glyph;
        const FT_Bitmap& bitmap = slot->bitmap;
        glyph.left = slot->bitmap_left;
        glyph.top = slot->bitmap_top;
        glyph.advance = static_cast<int>(slot->advance.x);
        // Only 8-bit grey bitmaps are copied; other modes keep their advance but draw nothing.
        if (bitmap.pixel_mode == FT_PIXEL_MODE_GRAY) {
            glyph.width = static_cast<int>(bitmap.width);
            glyph.height = static_cast<int>(bitmap.rows);
            glyph.coverage.resize(static_cast<size_t>(glyph.width) * glyph.height);
            for (int y = 0; y < glyph.height; ++y)
                std::copy_n(bitmap.buffer + static_cast<ptrdiff_t>(y) * bitmap.pitch, glyph.width,
                            glyph.coverage.begin() + static_cast<ptrdiff_t>(y) * glyph.width);
        }
    }
    // Elements of an unordered_map keep their address across rehashing, so references returned
    // earlier stay valid.
    return impl_->glyphs.emplace(key, std::move(glyph)).first->second;
}

int Font::Width(std::string_view text, int pixelSize) {
    int pen = 0;
    for (size_t i = 0; i < text.size();) pen += GlyphOf(NextCodepoint(text, i), pixelSize).advance;
    // Rounds 1/64 pixels to the nearest pixel: an advance of 1000 gives (1000 + 32) / 64 = 16.
    return (pen + 32) / 64;
}

int Font::Ascent(int pixelSize) {
    return GlyphOf('H', pixelSize).top;
}

int Font::Descent(int pixelSize) {
    const Glyph& g = GlyphOf('g', pixelSize);
    return std::max(0, g.height - g.top);
}

int Font::Draw(Surface& target, int x, int baseline, std::string_view text, int pixelSize,
               uint32_t argb) {
    // Fractional advances add up in 1/64 pixels before each glyph is rounded to a pixel.
    int pen = x * 64;
    for (size_t i = 0; i < text.size();) {
        const Glyph& g = GlyphOf(NextCodepoint(text, i), pixelSize);
        const int gx = (pen + 32) / 64 + g.left;
        const int gy = baseline - g.top;
        for (int row = 0; row < g.height; ++row) {
            const int y = gy + row;
            if (y < 0 || y >= target.Height()) continue;
            const uint8_t* cover = g.coverage.data() + static_cast<size_t>(row) * g.width;
            for (int col = 0; col < g.width; ++col) {
                const int px = gx + col;
                if (px < 0 || px >= target.Width() || cover[col] == 0) continue;
                BlendOver(target.At(px, y), argb, cover[col]);
            }
        }
        pen += g.advance;
    }
    return (pen + 32) / 64;
}

std::vector<std::string> Font::Wrap(std::string_view text, int pixelSize, int maxWidth) {
    std::vector<std::string> lines;
    size_t start = 0;
    // The <= lets a text ending in a newline, or an empty text, yield a final empty line: "a\n"
    // gives "a" and "".
    while (start <= text.size()) {
        size_t end = text.find('\n', start);
        if (end == std::string_view::npos) end = text.size();
        std::string_view paragraph = text.substr(start, end - start);
        std::string line;
        size_t p = 0;
        while (p < paragraph.size()) {
            size_t space = paragraph.find(' ', p);
            if (space == std::string_view::npos) space = paragraph.size();
            std::string word(paragraph.substr(p, space - p));
            const std::string joined = line.empty() ? word : line + " " + word;
            // The first word of a line is always taken, even when too wide; the loop below then
            // splits it.
            if (line.empty() || Width(joined, pixelSize) <= maxWidth) {
                line = joined;
            } else {
                lines.push_back(line);
                line = word;
            }
            // A word wider than the line: as many whole characters as fit, the rest on.
            while (Width(line, pixelSize) > maxWidth && line.size() > 1) {
                size_t cut = 0;
                for (size_t i = 0; i < line.size();) {
                    size_t next = i;
                    NextCodepoint(line, next);
                    // The first code point is always taken, so each piece holds at least one
                    // character even when that alone is wider than maxWidth.
                    if (cut > 0 &&
                        Width(std::string_view(line).substr(0, next), pixelSize) > maxWidth)
                        break;
                    cut = next;
                    i = next;
                }
                if (cut == 0 || cut >= line.size()) break;
                lines.push_back(line.substr(0, cut));
                line = line.substr(cut);
            }
            // Skips the space; two spaces in a row yield an empty word, which keeps the extra
            // space in the joined line.
            p = space + 1;
        }
        lines.push_back(line);
        start = end + 1;
    }
    return lines;
}
