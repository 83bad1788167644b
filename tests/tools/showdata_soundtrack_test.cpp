#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <fstream>
#include <libopenmpt/libopenmpt.hpp>
#include <sstream>

#include "music/score_parser.h"
#include "music/soundtrack.h"
#include "music/synth.h"
#include "music/xm_writer.h"
#include "song_fixture.h"

using namespace songtest;

namespace {

// The real soundtrack, compiled once for all tests.
const std::vector<uint8_t>& Soundtrack() {
    static const std::vector<uint8_t> bytes = [] {
        auto built = BuildSoundtrack(ReadScore());
        EXPECT_TRUE(built) << built.error();
        return built ? std::move(*built) : std::vector<uint8_t>{};
    }();
    return bytes;
}

const char kHeader[] =
    "title Test\n"
    "speed 6\n"
    "bpm 250\n"
    "channels a b:40\n"
    "instrument k kick volume=32\n"
    "instrument p pluck\n";

score::Score Parse(const std::string& text) {
    Result<score::Score> parsed = score::ParseScore(text);
    EXPECT_TRUE(parsed) << parsed.error();
    return parsed ? std::move(*parsed) : score::Score{};
}

const xm::Cell& At(const score::Score& s, int pattern, int row, int channel) {
    return s.patterns[static_cast<size_t>(pattern)]
        .cells[static_cast<size_t>(row) * s.channels.size() + static_cast<size_t>(channel)];
}

}  // namespace

TEST(SoundtrackModule, LoadsInLibopenmptWithoutWarnings) {
    ASSERT_FALSE(Soundtrack().empty());
    std::ostringstream log;
    openmpt::module module(Soundtrack(), log);
    EXPECT_EQ(log.str(), "");
    EXPECT_EQ(module.get_metadata("type"), "xm");
    EXPECT_EQ(module.get_num_orders(), kSongOrders);
    EXPECT_LT(Soundtrack().size(), 2u * 1024 * 1024);
}

TEST(SoundtrackModule, OrdersLastOneOrderTimeEach) {
    std::ostringstream log;
    openmpt::module module(Soundtrack(), log);
    EXPECT_GE(module.get_duration_seconds(), kSongOrders * kOrderSeconds - 1e-6);
    for (int o = 0; o < module.get_num_orders(); ++o) {
        EXPECT_NEAR(module.set_position_order_row(o, 0), o * kOrderSeconds, 1e-6) << "order " << o;
        EXPECT_EQ(module.get_pattern_num_rows(module.get_order_pattern(o)), 64);
    }
}

// Renders the whole song once: playback reaches each order on time, nothing clips, and no
// order before the outro is silent while the last one is.
TEST(SoundtrackModule, RenderedSongIsInTimeUnclippedAndNeverSilentBeforeTheOutro) {
    std::ostringstream log;
    openmpt::module module(Soundtrack(), log);
    constexpr int kRate = 44100;
    constexpr int kChunk = 441;  // 10 ms
    std::vector<float> left(kChunk), right(kChunk);
    std::vector<double> peak(kSongOrders, 0), energy(kSongOrders, 0);
    std::vector<long> frames(kSongOrders, 0);
    long total = 0;
    for (;;) {
        size_t n = module.read(kRate, kChunk, left.data(), right.data());
        if (n == 0) break;
        double t = static_cast<double>(total) / kRate;
        int order = std::min(static_cast<int>(t / kOrderSeconds), kSongOrders - 1);
        double intoOrder = t - order * kOrderSeconds;
        if (intoOrder > 0.02 && intoOrder < kOrderSeconds - 0.03) {
            ASSERT_EQ(module.get_current_order(), order) << "at " << t << " s";
        }
        for (size_t i = 0; i < n; ++i) {
            peak[order] =
                std::max({peak[order], std::fabs(double(left[i])), std::fabs(double(right[i]))});
            energy[order] += double(left[i]) * left[i] + double(right[i]) * right[i];
        }
        frames[order] += static_cast<long>(n);
        total += static_cast<long>(n);
    }
    EXPECT_GE(total, static_cast<long>(kSongOrders * kOrderSeconds * kRate) - kChunk);
    const double kMaxPeak = std::pow(10.0, -0.5 / 20);  // -0.5 dBFS
    const double kQuiet = std::pow(10.0, -45.0 / 20);   // far below any playing order
    for (int o = 0; o < kSongOrders; ++o) {
        double rms = std::sqrt(energy[o] / std::max(1L, 2 * frames[o]));
        EXPECT_LE(peak[o], kMaxPeak) << "order " << o;
        if (o <= 41) {
            EXPECT_GT(rms, kQuiet) << "order " << o;
        }
    }
    EXPECT_LT(peak[kSongOrders - 1], 1e-3);  // the final order is silence
}

TEST(SoundtrackModule, SameScoreGivesSameBytes) {
    const auto built = BuildSoundtrack(ReadScore());
    ASSERT_TRUE(built) << built.error();
    EXPECT_EQ(*built, Soundtrack());
}

TEST(SoundtrackModule, BadScoreGivesNoModuleAndALineNumber) {
    const auto built = BuildSoundtrack(std::string(kHeader) + "bogus\n");
    ASSERT_FALSE(built);
    EXPECT_EQ(built.error(), "line 7: unknown keyword 'bogus'");
}

TEST(ScoreParser, TracksRepeatTransposeScaleAndStartLater) {
    auto s = Parse(std::string(kHeader) +
                   "track beat 16\n"
                   "00 C-4 k\n"
                   "08 C-4 k 32\n"
                   "track tune\n"
                   "00 A#4 p .. A0F  # a comment\n"
                   "04 ===\n"
                   "pattern one\n"
                   "  a beat\n"
                   "  a beat +12 50% at=32\n"
                   "  b tune -12\n"
                   "pattern two\n"
                   "order one two one\n");
    ASSERT_EQ(s.patterns.size(), 2u);
    EXPECT_EQ(s.orders, (std::vector<uint8_t>{0, 1, 0}));
    // Row volumes are relative to the instrument's (k plays at 32): 32 of 64 -> 16.
    EXPECT_EQ(At(s, 0, 0, 0), (xm::Cell{49, 1, 0, 0, 0}));
    EXPECT_EQ(At(s, 0, 8, 0), (xm::Cell{49, 1, 0x10 + 16, 0, 0}));
    EXPECT_EQ(At(s, 0, 16, 0), (xm::Cell{49, 1, 0, 0, 0}));
    // From row 32 an octave up at half volume.
    EXPECT_EQ(At(s, 0, 32, 0), (xm::Cell{61, 1, 0x10 + 16, 0, 0}));
    EXPECT_EQ(At(s, 0, 40, 0), (xm::Cell{61, 1, 0x10 + 8, 0, 0}));
    // Channel b pans its notes (effect 8) unless the row has an effect of its own.
    EXPECT_EQ(At(s, 0, 0, 1), (xm::Cell{47, 2, 0, 10, 0x0F}));
    EXPECT_EQ(At(s, 0, 4, 1), (xm::Cell{xm::kNoteOff, 0, 0, 0, 0}));
    EXPECT_EQ(At(s, 1, 0, 0), xm::Cell{});
}

TEST(ScoreParser, ChannelPanGoesOnEveryNote) {
    auto s = Parse(std::string(kHeader) +
                   "track t\n00 C-4 p\n"
                   "pattern x\n  b t\n"
                   "order x\n");
    EXPECT_EQ(At(s, 0, 0, 1), (xm::Cell{49, 2, 0, 8, 40}));
}

// "ins=NAME" plays a track with another instrument (at that instrument's volume); a pattern's
// level "N%" scales every line of it on top of the line's own percentage.
TEST(ScoreParser, InstrumentSwapAndPatternLevel) {
    auto s = Parse(std::string(kHeader) +
                   "track t\n00 C-4 k\n08 C-4 k 32\n16 ===\n"
                   "pattern x 50%\n  a t ins=p\n  b t 50%\n"
                   "order x\n");
    // p plays at 64: row 0 at the pattern's 50 % -> 32, row 8 (32 of 64) -> 16.
    EXPECT_EQ(At(s, 0, 0, 0), (xm::Cell{49, 2, 0x10 + 32, 0, 0}));
    EXPECT_EQ(At(s, 0, 8, 0), (xm::Cell{49, 2, 0x10 + 16, 0, 0}));
    EXPECT_EQ(At(s, 0, 16, 0), (xm::Cell{xm::kNoteOff, 0, 0, 0, 0}));
    // k plays at 32, the line at 50 % and the pattern at 50 %: 8; channel b pans (effect 8).
    EXPECT_EQ(At(s, 0, 0, 1), (xm::Cell{49, 1, 0x10 + 8, 8, 40}));
}

TEST(ScoreParser, ErrorsNameTheLine) {
    struct Case {
        std::string body;
        std::string error;
    };
    const std::string h = kHeader;  // 6 lines
    const Case cases[] = {
        {"instrument z kazoo\n", "line 7: unknown voice 'kazoo'"},
        {"instrument k kick\n", "line 7: instrument 'k' is defined twice"},
        {"instrument z kick volume=65\n", "line 7: volume must be a whole number from 0 to 64"},
        {"track t 5\n", "line 7: track length must divide 64"},
        {"track t\n00 H-4 p\n", "line 8: 'H-4' is not a note"},
        {"track t\n00 E#4 p\n", "line 8: 'E#4' is not a note"},
        {"track t\n00 C-4 q\n", "line 8: unknown instrument 'q'"},
        {"track t\n00 C-4 p 99\n", "line 8: volume must be a whole number from 0 to 64"},
        {"track t\n00 C-4 p 10 X\n", "line 8: 'X' is not an effect"},
        {"track t\n04 C-4\n02 C-4\n", "line 9: rows must be listed in increasing order"},
        {"track t 8\n08 C-4\n", "line 8: row must be a whole number from 0 to 7"},
        {"00 C-4\n", "line 7: a row line belongs under a 'track' line"},
        {"pattern x\n  c t\n", "line 8: unknown channel 'c'"},
        {"pattern x\n  a nope\n", "line 8: unknown track 'nope'"},
        {"track t\n00 B-7 p\npattern x\n  a t +1\n", "line 10: transposing moves a note out"},
        {"track t\n00 C-4\npattern x\n  a t at=64\n", "line 10: start row must be"},
        {"order nope\n", "line 7: unknown pattern 'nope'"},
        {"pattern x\n", "score: the order list is empty"},
        {"speed 0\n", "line 7: speed must be a whole number from 1 to 31"},
        {"title abcdefghijklmnopqrstuvwxyz\n", "line 7: the title has at most 20 characters"},
        {"instrument z pad envelope=0:64,0:10\n", "line 7: envelope ticks must increase"},
        {"instrument z pad sustain=1\n", "line 7: sustain must name a point"},
        {"pattern x 150%\n", "line 7: pattern level must be a whole number from 0 to 100"},
        {"pattern x loud\n", "line 7: a pattern's level is written N%"},
        {"track t\n00 C-4\npattern x\n  a t ins=q\n", "line 10: unknown instrument 'q'"},
    };
    for (const auto& c : cases) {
        const auto parsed = score::ParseScore(h + c.body);
        EXPECT_FALSE(parsed) << c.body;
        EXPECT_EQ(parsed.ok() ? std::string::npos : parsed.error().rfind(c.error, 0), 0u)
            << c.body << " -> " << (parsed.ok() ? "parsed" : parsed.error());
    }
}

TEST(XmWriter, PacksCellsTheShortestWay) {
    xm::Pattern p;
    p.rows = 1;
    p.cells = {xm::Cell{}, xm::Cell{49, 1, 0, 0, 0}, xm::Cell{49, 1, 0x50, 8, 0x80}};
    EXPECT_EQ(xm::PackPattern(p, 3),
              (std::vector<uint8_t>{0x80, 0x83, 49, 1, 49, 1, 0x50, 8, 0x80}));
}

TEST(XmWriter, SmallModuleReadsBackInLibopenmpt) {
    xm::Module m;
    m.name = "tiny";
    m.channels = 2;
    m.speed = 6;
    m.bpm = 250;
    xm::Pattern p;
    p.rows = 64;
    p.cells.resize(128);
    p.cells[2 * 3 + 1] = {37, 1, 0x30, 0x0C, 0x20};  // row 3, channel 1: C-3, vol 32, C20
    m.patterns = {p};
    m.orders = {0, 0};
    xm::Instrument ins;
    ins.name = "saw";
    for (int i = 0; i < 100; ++i) ins.sample.push_back(static_cast<int16_t>(i * 600 - 30000));
    ins.loopStart = 10;
    ins.loopLength = 90;
    ins.volumeEnvelope = {{{0, 64}, {10, 32}, {20, 0}}, 1};
    m.instruments = {ins};
    ASSERT_EQ(xm::Validate(m), "");
    auto bytes = xm::WriteXm(m);
    EXPECT_EQ(std::string(bytes.begin(), bytes.begin() + 17), "Extended Module: ");
    EXPECT_EQ(bytes[58] | bytes[59] << 8, 0x0104);
    EXPECT_EQ(bytes[60] | bytes[61] << 8, 276);

    std::ostringstream log;
    openmpt::module module(bytes, log);
    EXPECT_EQ(log.str(), "");
    EXPECT_EQ(module.get_num_channels(), 2);
    EXPECT_EQ(module.get_num_orders(), 2);
    EXPECT_EQ(module.get_instrument_names(), std::vector<std::string>{"saw"});
    using M = openmpt::module;
    // libopenmpt counts notes from an octave lower than FT2: C-3 (37) reads back as 49.
    EXPECT_EQ(module.get_pattern_row_channel_command(0, 3, 1, M::command_note), 37 + 12);
    EXPECT_EQ(module.get_pattern_row_channel_command(0, 3, 1, M::command_instrument), 1);
    EXPECT_EQ(module.get_pattern_row_channel_command(0, 3, 1, M::command_parameter), 0x20);
    EXPECT_NEAR(module.get_duration_seconds(), 2 * 3.84, 1e-6);
}

TEST(XmWriter, ValidateRefusesWhatTheFormatCannotHold) {
    xm::Module m;
    m.channels = 2;
    xm::Pattern p;
    p.cells.resize(128);
    m.patterns = {p};
    m.orders = {1};
    EXPECT_EQ(xm::Validate(m), "order refers to a missing pattern");
    m.orders = {0};
    m.patterns[0].cells[5].instrument = 1;
    EXPECT_EQ(xm::Validate(m), "cell refers to a missing instrument");
    m.patterns[0].cells.pop_back();
    EXPECT_EQ(xm::Validate(m), "pattern cell count does not match rows × channels");
}

TEST(Synth, EveryVoiceRendersCleanLoops) {
    for (const auto& name : synth::VoiceNames()) {
        synth::Voice v;
        ASSERT_TRUE(synth::RenderVoice(name, &v)) << name;
        ASSERT_GT(v.data.size(), 100u) << name;
        int peak = 0;
        for (int16_t s : v.data) peak = std::max(peak, std::abs(int(s)));
        EXPECT_GT(peak, 30000) << name;  // normalised, no clipping at 32767
        EXPECT_LT(peak, 32000) << name;
        if (v.loopLength) {
            ASSERT_LE(v.loopStart + v.loopLength, v.data.size()) << name;
            // The frame before the loop start and the loop's last frame are one period apart,
            // so the jump back is seamless.
            int before = v.data[v.loopStart - 1];
            int last = v.data[v.loopStart + v.loopLength - 1];
            EXPECT_NEAR(last, before, 200) << name;
        }
    }
    synth::Voice v;
    EXPECT_FALSE(synth::RenderVoice("kazoo", &v));
}

TEST(Synth, TuningPutsC4OnMiddleC) {
    for (const std::string& name : synth::VoiceNames()) {
        synth::Voice v;
        ASSERT_TRUE(synth::RenderVoice(name, &v));
        int8_t rel = 0, fine = 0;
        synth::TuneForXm(v, &rel, &fine);
        // FastTracker 2 drops the finetune's low three bits and libxmp keeps them: on a
        // multiple of 8 both play the same pitch.
        EXPECT_EQ(fine % 8, 0) << name;
        // C-4 plays at 8363 Hz shifted by relative note and finetune; a pitched voice then
        // sounds middle C, an unpitched one plays at its own rate.
        double rate = 8363 * std::pow(2.0, (rel + fine / 128.0) / 12);
        double tone = v.pitchHz > 0 ? rate * v.pitchHz / v.rate : 261.6255653 * rate / v.rate;
        EXPECT_NEAR(1200 * std::log2(tone / 261.6255653), 0, 3.2) << name;  // 1/32 semitone
    }
}

// Damaged scores (bytes flipped, lines cut) are refused or parsed, never read out of bounds.
TEST(ScoreParser, SurvivesDamagedScores) {
    const std::string original = ReadScore();
    uint32_t state = 12345;
    auto next = [&state] {
        state = state * 1664525u + 1013904223u;
        return state >> 8;
    };
    const char kBytes[] = "0123456789#-=.:%+ \n\tCDEFGABx";
    for (int i = 0; i < 300; ++i) {
        std::string text = original;
        for (int k = 0; k < 4; ++k) {
            size_t at = next() % text.size();
            if (k == 3 && i % 5 == 0) {
                text.resize(at);  // cut short
                if (text.empty()) break;
            } else {
                text[at] = kBytes[next() % (sizeof(kBytes) - 1)];
            }
        }
        // Refused or not, it says why when it refuses.
        const auto parsed = score::ParseScore(text);
        EXPECT_TRUE(parsed || !parsed.error().empty());
    }
}

// The song follows the show's script: no drums in the intro (orders 0-3), the kick on every
// 8th row wherever the beat runs straight (the parts that flash on row groups among them; the
// rally car's half time and the speedboat's breakbeat, orders 24-27, flash on nothing), and a
// silent last order after the outro.
TEST(SoundtrackScore, ArrangementFollowsTheScript) {
    const Result<score::Score> parsed = score::ParseScore(ReadScore());
    ASSERT_TRUE(parsed) << parsed.error();
    const score::Score& s = *parsed;
    ASSERT_EQ(s.orders.size(), static_cast<size_t>(kSongOrders));
    auto instrumentOf = [&s](const xm::Cell& c) {
        return c.instrument ? s.instruments[c.instrument - 1u].voice : std::string();
    };
    auto pattern = [&s](int order) -> const xm::Pattern& { return s.patterns[s.orders[order]]; };
    const std::vector<std::string> drums = {"kick", "snare", "clap", "hat", "openhat"};
    for (int o = 0; o < 4; ++o)
        for (const auto& c : pattern(o).cells)
            EXPECT_EQ(std::count(drums.begin(), drums.end(), instrumentOf(c)), 0) << "order " << o;
    const int withBeat[] = {4,  5,  6,  7,  8,  9,  10, 11, 12, 13, 14, 20, 21,
                            22, 23, 28, 31, 33, 34, 35, 36, 37, 38, 39, 40};
    for (int o : withBeat)
        for (int row = 0; row < 64; row += 8)
            EXPECT_EQ(instrumentOf(pattern(o).cells[static_cast<size_t>(row) * s.channels.size()]),
                      "kick")
                << "order " << o << " row " << row;
    for (const auto& c : pattern(kSongOrders - 1).cells) EXPECT_EQ(c, xm::Cell{});
}
