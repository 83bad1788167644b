/*
 * Lays out a Module as XM bytes in one little-endian Writer buffer: the fixed header with its
 * 256-slot order table, then each pattern's 9-byte header and PackPattern output, then each
 * instrument through WriteInstrument. Validate is a separate check that returns the first broken
 * limit as text. WriteXm runs no checks of its own and reads pattern cells by row × channels, so
 * the module should pass Validate first.
 */
#include "music/xm_writer.h"

#include <algorithm>
#include <cstring>

namespace xm {
namespace {

constexpr uint32_t kHeaderSize = 276;      // counted from the header-size field: 20 + 256
constexpr uint32_t kInstrumentSize = 263;  // FT2's instrument header with sample map
// Length, loop start and loop length take 4 bytes each; volume, finetune, type, panning, relative
// note and a reserved byte take 1 each; then the 22-byte name: 12 + 6 + 22 = 40.
constexpr uint32_t kSampleHeaderSize = 40;
// Header length 4, packing type 1, row count 2 and packed size 2 make 9.
constexpr uint32_t kPatternHeaderSize = 9;

class Writer {
  public:
    void U8(uint8_t v) { out_.push_back(v); }
    // Little-endian, low byte first: U32(0x12345678) writes 78 56 34 12.
    void U16(uint16_t v) {
        U8(static_cast<uint8_t>(v));
        U8(static_cast<uint8_t>(v >> 8));
    }
    void U32(uint32_t v) {
        U16(static_cast<uint16_t>(v));
        U16(static_cast<uint16_t>(v >> 16));
    }
    // Fixed-width text, padded with zeros (FT2 pads names with spaces or zeros; both load).
    void Text(const std::string& s, size_t width) {
        for (size_t i = 0; i < width; ++i) U8(i < s.size() ? static_cast<uint8_t>(s[i]) : 0);
    }
    void Zeros(size_t n) { out_.insert(out_.end(), n, 0); }
    void Bytes(const std::vector<uint8_t>& b) { out_.insert(out_.end(), b.begin(), b.end()); }
    size_t Size() const { return out_.size(); }
    std::vector<uint8_t> Take() { return std::move(out_); }

  private:
    std::vector<uint8_t> out_;
};

void WriteInstrument(Writer& w, const Instrument& ins) {
    w.U32(kInstrumentSize);
    w.Text(ins.name, 22);
    w.U8(0);   // type
    w.U16(1);  // one sample
    w.U32(kSampleHeaderSize);
    w.Zeros(96);  // every note plays sample 0

    const auto& env = ins.volumeEnvelope;
    // Points past 12 are dropped. All 12 slots are written anyway, unused ones as zero, because
    // the header has fixed room.
    size_t points = std::min<size_t>(env.points.size(), kMaxEnvelopePoints);
    for (size_t i = 0; i < kMaxEnvelopePoints; ++i) {
        w.U16(i < points ? env.points[i].tick : 0);
        w.U16(i < points ? std::min<uint16_t>(env.points[i].value, 64) : 0);
    }
    w.Zeros(48);  // panning envelope points
    w.U8(static_cast<uint8_t>(points));
    w.U8(0);
    bool sustain = env.sustain >= 0 && static_cast<size_t>(env.sustain) < points;
    w.U8(sustain ? static_cast<uint8_t>(env.sustain) : 0);
    w.U8(0);  // volume loop start, end
    w.U8(0);
    w.U8(0);  // panning sustain, loop start, end
    w.U8(0);
    w.U8(0);
    // Bit 1 turns the volume envelope on and bit 2 its sustain. With fewer than two points both
    // stay off, so a single point is written but unused.
    w.U8(static_cast<uint8_t>((points >= 2 ? 1 : 0) | (points >= 2 && sustain ? 2 : 0)));
    w.U8(0);  // panning envelope type
    w.U8(ins.vibrato.type);
    w.U8(ins.vibrato.sweep);
    w.U8(std::min<uint8_t>(ins.vibrato.depth, 15));
    w.U8(std::min<uint8_t>(ins.vibrato.rate, 63));
    w.U16(std::min<uint16_t>(ins.fadeout, 0xFFF));
    // Bytes written so far: 33 up to the sample header size, 96 map, 96 envelopes, 10 counts and
    // indices, 4 vibrato and 2 fadeout make 241; 22 zeros bring the header to 263.
    w.Zeros(kInstrumentSize - 241);  // reserved up to the header size

    uint32_t length = static_cast<uint32_t>(ins.sample.size());
    // Loop bounds are clamped into the sample: 1000 frames with loopStart 900 and loopLength 300
    // give a 100-frame loop from 900.
    uint32_t loopStart = std::min(ins.loopStart, length);
    uint32_t loopLength = std::min(ins.loopLength, length - loopStart);
    w.U32(length * 2);  // lengths in bytes for 16-bit samples
    w.U32(loopLength ? loopStart * 2 : 0);
    w.U32(loopLength * 2);
    w.U8(std::min<uint8_t>(ins.volume, 64));
    w.U8(static_cast<uint8_t>(ins.finetune));
    w.U8(static_cast<uint8_t>(0x10 | (loopLength ? 1 : 0)));  // 16-bit, forward loop
    w.U8(ins.panning);
    w.U8(static_cast<uint8_t>(ins.relativeNote));
    w.U8(0);  // plain delta coding
    w.Text(ins.name, 22);

    // Each frame is stored as its difference from the one before, starting from 0. uint16
    // arithmetic wraps, so 100 followed by -100 stores 0xFF38, the 16-bit form of -200.
    int16_t previous = 0;
    for (int16_t s : ins.sample) {
        w.U16(static_cast<uint16_t>(static_cast<uint16_t>(s) - static_cast<uint16_t>(previous)));
        previous = s;
    }
}

}  // namespace

// Returns the message of the first rule that fails, in this order. Cell instruments are 1-based,
// hence > rather than >=: with 3 instruments, 3 passes and 4 fails.
std::string Validate(const Module& m) {
    if (m.channels < 1 || m.channels > kMaxChannels) return "channel count must be 1..32";
    if (m.speed < 1 || m.speed > 31) return "speed must be 1..31";
    if (m.bpm < 32 || m.bpm > 255) return "bpm must be 32..255";
    if (m.orders.empty() || m.orders.size() > kMaxOrders) return "order list must hold 1..256";
    if (m.patterns.empty() || m.patterns.size() > 256) return "pattern count must be 1..256";
    if (m.instruments.size() > 128) return "at most 128 instruments";
    for (uint8_t o : m.orders)
        if (o >= m.patterns.size()) return "order refers to a missing pattern";
    for (const auto& p : m.patterns) {
        if (p.rows < 1 || p.rows > kMaxRows) return "pattern rows must be 1..256";
        // PackPattern indexes cells by this count without checking.
        if (p.cells.size() != static_cast<size_t>(p.rows * m.channels))
            return "pattern cell count does not match rows × channels";
        for (const Cell& c : p.cells) {
            if (c.note > kNoteOff) return "note out of range";
            if (c.instrument > m.instruments.size()) return "cell refers to a missing instrument";
        }
    }
    for (const auto& ins : m.instruments) {
        if (ins.volumeEnvelope.points.size() > kMaxEnvelopePoints)
            return "instrument " + ins.name + ": more than 12 envelope points";
        for (size_t i = 1; i < ins.volumeEnvelope.points.size(); ++i)
            if (ins.volumeEnvelope.points[i].tick <= ins.volumeEnvelope.points[i - 1].tick)
                return "instrument " + ins.name + ": envelope ticks must increase";
        if (ins.loopLength && ins.loopStart + ins.loopLength > ins.sample.size())
            return "instrument " + ins.name + ": loop runs past the sample end";
        // Keeps the byte length, twice the frame count, within a signed 32-bit value.
        if (ins.sample.size() > 0x7FFFFFFF / 2) return "instrument " + ins.name + ": too long";
    }
    return {};
}

// Walks rows, then channels within a row. An empty cell costs one byte (0x80) and no cell costs
// more than five, so 256 rows × 32 channels stay within 40960 bytes, inside the 16-bit size field
// WriteXm writes.
std::vector<uint8_t> PackPattern(const Pattern& p, int channels) {
    Writer w;
    for (int r = 0; r < p.rows; ++r) {
        for (int ch = 0; ch < channels; ++ch) {
            const Cell& c = p.cells[static_cast<size_t>(r * channels + ch)];
            // A lead byte with bit 7 says which of the five fields follow.
            uint8_t flags = 0x80;
            if (c.note) flags |= 0x01;
            if (c.instrument) flags |= 0x02;
            if (c.volume) flags |= 0x04;
            if (c.effect) flags |= 0x08;
            if (c.param) flags |= 0x10;
            if (flags == 0x9F) {  // all present: the unpacked form is one byte shorter
                // The note, at most 97, leads here with bit 7 clear, which tells the player the
                // cell is unpacked.
                w.U8(c.note);
                w.U8(c.instrument);
                w.U8(c.volume);
                w.U8(c.effect);
                w.U8(c.param);
                continue;
            }
            // Fields follow only when nonzero, so a zero value is stored the same as an absent
            // field.
            w.U8(flags);
            if (c.note) w.U8(c.note);
            if (c.instrument) w.U8(c.instrument);
            if (c.volume) w.U8(c.volume);
            if (c.effect) w.U8(c.effect);
            if (c.param) w.U8(c.param);
        }
    }
    return w.Take();
}

std::vector<uint8_t> WriteXm(const Module& m) {
    Writer w;
    w.Text("Extended Module: ", 17);
    w.Text(m.name, 20);
    w.U8(0x1A);
    w.Text(m.tracker, 20);
    w.U16(0x0104);
    w.U32(kHeaderSize);
    w.U16(static_cast<uint16_t>(m.orders.size()));
    w.U16(static_cast<uint16_t>(m.restart));
    w.U16(static_cast<uint16_t>(m.channels));
    w.U16(static_cast<uint16_t>(m.patterns.size()));
    w.U16(static_cast<uint16_t>(m.instruments.size()));
    w.U16(1);  // linear frequency table
    w.U16(static_cast<uint16_t>(m.speed));
    w.U16(static_cast<uint16_t>(m.bpm));
    for (size_t i = 0; i < 256; ++i) w.U8(i < m.orders.size() ? m.orders[i] : 0);

    // Packed first, because the pattern header needs the packed size.
    for (const auto& p : m.patterns) {
        std::vector<uint8_t> packed = PackPattern(p, m.channels);
        w.U32(kPatternHeaderSize);
        w.U8(0);  // packing type
        w.U16(static_cast<uint16_t>(p.rows));
        w.U16(static_cast<uint16_t>(packed.size()));
        w.Bytes(packed);
    }
    for (const auto& ins : m.instruments) WriteInstrument(w, ins);
    return w.Take();
}

}  // namespace xm
