/*
 * Lays out every picture, then four evenly spaced frames of each clip, as labelled cells on an
 * eight-column sheet. ContactSheet collects pointers into `content` together with labels. For each
 * cell it scales the image through Thumbnail, draws a border, pastes the thumbnail centred and
 * letters the label below it. `content` must outlive the call.
 */
#include "contact_sheet.h"

#include <algorithm>

#include "text.h"

namespace {

constexpr int kCellWidth = 170;
constexpr int kCellHeight = 124;
constexpr int kThumbWidth = 160;
constexpr int kThumbHeight = 100;
constexpr int kColumns = 8;

// A thumbnail of at most 160 × 100 keeping the picture's proportions (never enlarged beyond
// twice its size, so small lettering stays crisp).
Canvas Thumbnail(const Canvas& c) {
    // For 320 × 200, k = min(0.5, 0.5, 2) = 0.5 gives 160 × 100; for 64 × 64, k = min(2.5, 1.5625,
    // 2) = 1.5625 gives 100 × 100.
    float k = std::min({static_cast<float>(kThumbWidth) / c.Width(),
                        static_cast<float>(kThumbHeight) / c.Height(), 2.0f});
    int w = std::max(1, static_cast<int>(c.Width() * k));
    int h = std::max(1, static_cast<int>(c.Height() * k));
    return k < 1 ? c.Shrunk(w, h) : c.Resized(w, h);
}

void Label(Canvas& sheet, const std::string& text, int cx, int y) {
    TextStyle s;
    s.face = Face::Sans;
    s.size = 10;
    s.fill = Gradient{{0.0f, Hex(0xD0D0D0)}, {1.0f, Hex(0xD0D0D0)}};
    s.bevel = 0;
    DrawText(sheet, text, s, static_cast<float>(cx), static_cast<float>(y));
}

}  // namespace

Canvas ContactSheet(const Content& content) {
    struct Cell {
        const Canvas* image;
        std::string label;
    };
    std::vector<Cell> cells;
    for (const Picture& p : content.pictures) cells.push_back({&p.image, p.name});
    for (const Clip& c : content.clips) {
        int n = static_cast<int>(c.frames.size());
        for (int i = 0; i < 4 && n > 0; ++i) {
            // 48 frames give 0, 12, 24 and 36; a clip of fewer than four frames repeats some, and
            // an empty clip adds none.
            int f = i * n / 4;
            cells.push_back({&c.frames[static_cast<size_t>(f)], c.name + " #" + std::to_string(f)});
        }
    }
    // Rounds up: 10 cells need 2 rows, and with no cells the sheet still gets one row.
    int rows = (static_cast<int>(cells.size()) + kColumns - 1) / kColumns;
    Canvas sheet(kColumns * kCellWidth, std::max(1, rows) * kCellHeight, Hex(0x202428));
    for (size_t i = 0; i < cells.size(); ++i) {
        int cx = static_cast<int>(i % kColumns) * kCellWidth;
        int cy = static_cast<int>(i / kColumns) * kCellHeight;
        Canvas t = Thumbnail(*cells[i].image);
        int x = cx + (kCellWidth - t.Width()) / 2, y = cy + 4 + (kThumbHeight - t.Height()) / 2;
        // A frame around the picture shows the extent of black images.
        for (int j = -1; j <= t.Height(); ++j)
            for (int k = -1; k <= t.Width(); ++k) sheet.Blend(x + k, y + j, Hex(0x505860), 1);
        // The loop above fills a rectangle one pixel wider than the thumbnail on every side, and
        // the thumbnail is pasted on top of it.
        sheet.Paste(t, x, y);
        Label(sheet, cells[i].label, cx + kCellWidth / 2, cy + kThumbHeight + 14);
    }
    return sheet;
}
