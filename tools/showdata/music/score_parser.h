// Reads the score: a plain-text, tracker-like description of the module (see content/README.md).
// Instruments name a synthesized voice; tracks are single-channel columns of rows; patterns put
// tracks on channels (transposed, scaled, panned or delayed); the order list plays patterns.
// The result holds the expanded 64-row patterns, ready for the module writer.
#pragma once

#include <string>
#include <vector>

#include "base/result.h"
#include "music/xm_writer.h"

namespace score {

constexpr int kPatternRows = 64;

struct InstrumentDef {
    std::string name;
    std::string voice;  // a synth voice name
    int volume = 64;    // 0..64
    int panning = 128;  // 0..255
    bool hasEnvelope = false;
    xm::Envelope envelope;  // replaces the voice's own when hasEnvelope
    int fadeout = -1;       // -1: the voice's own
};

struct Score {
    std::string title;
    int speed = 6;
    int bpm = 125;
    std::vector<std::string> channels;
    std::vector<InstrumentDef> instruments;  // cell instrument n refers to instruments[n - 1]
    std::vector<std::string> patternNames;
    std::vector<xm::Pattern> patterns;  // 64 rows × channels each
    std::vector<uint8_t> orders;
};

// Parses the score; a failure says "line N: what is wrong".
Result<Score> ParseScore(const std::string& text);

}  // namespace score
