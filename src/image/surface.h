// Drawing surfaces: width x height 32-bit pixels 0x00RRGGBB (the one format, Format::Rgb32),
// rows width pixels apart, no padding. New surfaces are all 0. Storage is owned by the surface;
// surfaces can be moved and copied like values.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "image/aligned_vector.h"
#include "image/area.h"
#include "image/color.h"

class Surface {
  public:
    Surface() = default;
    Surface(int width, int height);

    int Width() const { return width_; }
    int Height() const { return height_; }
    Area GetArea() const { return Area{0, 0, width_, height_}; }

    // Address of pixel (0, 0), or nullptr for an empty surface (or one made unlockable).
    uint32_t* Lock();
    void Unlock();

    // Direct access for code that does not need the lock protocol (tests, tools).
    uint32_t* Pixels() { return pixels_.data(); }
    const uint32_t* Pixels() const { return pixels_.data(); }
    uint32_t& At(int x, int y) { return pixels_[static_cast<size_t>(y) * width_ + x]; }
    uint32_t At(int x, int y) const { return pixels_[static_cast<size_t>(y) * width_ + x]; }

    // Clears to black, or an area to a colour (clipped to the surface).
    void Clear();
    void Clear(const Color& color, const Area& area);

    // Copies the whole surface onto the whole target, stretched to fit.
    void CopyTo(Surface& target) const;
    // Copies a source area into a target area, stretched to fit by nearest neighbour.
    // Right and bottom are exclusive; target pixels outside the target surface are clipped
    // without changing the scale, source coordinates are kept inside the source.
    void CopyTo(Surface& target, const Area& source, const Area& destination) const;

    // Test hook: an unlockable surface returns nullptr from Lock.
    void SetLockable(bool lockable) { lockable_ = lockable; }
    int LockCount() const { return locks_; }

  private:
    int width_ = 0;
    int height_ = 0;
    AlignedVector<uint32_t> pixels_;
    int locks_ = 0;
    bool lockable_ = true;
};

// Nearest-neighbour stretch of a source area of raw pixels into a destination area (the
// engine behind Surface::CopyTo; also used by the consoles and capture).
void StretchCopy(const uint32_t* src, int srcWidth, int srcHeight, const Area& srcArea,
                 uint32_t* dst, int dstWidth, int dstHeight, const Area& dstArea);
// The same copy stepping the source column pixel by pixel on every row: the plain loop that
// StretchCopy must match pixel for pixel.
void StretchCopyReference(const uint32_t* src, int srcWidth, int srcHeight, const Area& srcArea,
                          uint32_t* dst, int dstWidth, int dstHeight, const Area& dstArea);
