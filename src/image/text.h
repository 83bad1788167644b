// Text set with FreeType from a TrueType font file and drawn onto ARGB surfaces (0xAARRGGBB,
// straight alpha: the overlays that a console shows over its frames).
//
// A Font opens one face and caches every glyph it rasterizes, per pixel size, so drawing the
// same few strings again allocates nothing. Text is UTF-8; a byte sequence that is not UTF-8
// draws U+FFFD, a character missing from the face its replacement glyph. Drawing clips to the
// target. Not shared between threads.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "base/result.h"
#include "image/surface.h"

// Where Debian's fonts-dejavu-core puts DejaVu Sans (bold: DejaVu Sans Bold).
std::string DejaVuSansPath(bool bold = false);

class Font {
  public:
    // Opens the font file; the failure names it.
    static Result<std::unique_ptr<Font>> Open(const std::string& path);
    ~Font();
    Font(const Font&) = delete;
    Font& operator=(const Font&) = delete;

    // The advance of the text in pixels at `pixelSize` (the em height).
    int Width(std::string_view text, int pixelSize);
    // The distance from the baseline up to the top of the tallest capitals, and down to the
    // lowest descender, in pixels.
    int Ascent(int pixelSize);
    int Descent(int pixelSize);
    // Draws the text with its baseline starting at (x, baseline), blended over the target in
    // `argb` (its alpha scaling the glyphs' coverage). Returns the pen position after it.
    int Draw(Surface& target, int x, int baseline, std::string_view text, int pixelSize,
             uint32_t argb);

    // Lines of at most `maxWidth` pixels, broken at spaces (and at the newlines of the text);
    // a word wider than a line is broken between letters.
    std::vector<std::string> Wrap(std::string_view text, int pixelSize, int maxWidth);

  private:
    struct Glyph;
    struct Impl;
    explicit Font(std::unique_ptr<Impl> impl);
    const Glyph& GlyphOf(uint32_t codepoint, int pixelSize);

    std::unique_ptr<Impl> impl_;
};
