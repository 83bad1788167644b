// Writes FastTracker 2 extended modules (".xm", version 0x0104): the header with the order
// table, packed patterns, and instruments holding one 16-bit delta-coded sample each with a
// volume envelope. The module is described by plain data; WriteXm only lays it out in bytes.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace xm {

constexpr int kMaxChannels = 32;
constexpr int kMaxOrders = 256;
constexpr int kMaxRows = 256;
constexpr int kMaxEnvelopePoints = 12;
constexpr uint8_t kNoteOff = 97;  // notes 1..96 are C-0..B-7

// One pattern cell as FT2 stores it. note 0 = none; volume is the raw volume column byte
// (0 = empty, 0x10 + v sets volume v in 0..64); effect and param are the effect column.
struct Cell {
    uint8_t note = 0;
    uint8_t instrument = 0;  // 1-based, 0 = none
    uint8_t volume = 0;
    uint8_t effect = 0;
    uint8_t param = 0;
    bool operator==(const Cell&) const = default;
};

struct Pattern {
    int rows = 64;
    std::vector<Cell> cells;  // rows × channels, row-major
};

struct EnvelopePoint {
    uint16_t tick = 0;   // ticks from the note start
    uint16_t value = 0;  // 0..64
};

struct Envelope {
    std::vector<EnvelopePoint> points;  // empty: envelope off
    int sustain = -1;                   // point index held until key off, -1 = none
};

// The player's own vibrato on every note of an instrument.
struct AutoVibrato {
    uint8_t type = 0;   // 0 sine, 1 square, 2 ramp down, 3 ramp up
    uint8_t sweep = 0;  // ticks until the full depth
    uint8_t depth = 0;  // 0..15, 0 = off
    uint8_t rate = 0;   // 0..63, speed
};

struct Instrument {
    std::string name;
    std::vector<int16_t> sample;
    uint32_t loopStart = 0;   // in sample frames
    uint32_t loopLength = 0;  // 0 = no loop
    uint8_t volume = 64;      // 0..64
    uint8_t panning = 128;    // 0 left .. 255 right
    int8_t relativeNote = 0;  // semitones; with finetune places the sample's pitch
    int8_t finetune = 0;      // 1/128 semitone
    Envelope volumeEnvelope;
    uint16_t fadeout = 0;  // volume decrease per tick after key off (0..4095)
    AutoVibrato vibrato;
};

struct Module {
    std::string name;
    std::string tracker = "kablotz showdata";
    int channels = 8;
    int speed = 6;
    int bpm = 125;
    int restart = 0;
    std::vector<uint8_t> orders;  // pattern index per song position
    std::vector<Pattern> patterns;
    std::vector<Instrument> instruments;
};

// Checks the limits of the format; an empty string when the module can be written.
std::string Validate(const Module& module);

// The module file. The module must pass Validate (fields out of range are clamped).
std::vector<uint8_t> WriteXm(const Module& module);

// Pattern data in FT2's packed form (exposed for tests).
std::vector<uint8_t> PackPattern(const Pattern& pattern, int channels);

}  // namespace xm
