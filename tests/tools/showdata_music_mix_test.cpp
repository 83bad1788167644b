// The soundtrack as a listener hears it: the module rendered by libopenmpt at the show's
// settings and measured per part of the show (src/show/timeline.cpp) - loudness after
// ITU-R BS.1770 (K-weighting, 400 ms blocks, gates at -70 LUFS and -10 LU), peaks, the energy
// above 10 kHz, the side/mid balance and the ending - and the voices that shape those figures.
// tools/showdata/music/measure-song.sh gives the same figures with sox and ffmpeg.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <fstream>
#include <libopenmpt/libopenmpt.hpp>
#include <map>
#include <set>
#include <sstream>

#include "music/score_parser.h"
#include "music/soundtrack.h"
#include "music/synth.h"
#include "song_fixture.h"

using namespace songtest;

namespace {

constexpr double kPi = 3.14159265358979323846;
constexpr int kRate = 44100;

struct Song {
    std::vector<float> left, right;
};

// The whole song, once for all tests.
const Song& Rendered() {
    static const Song song = [] {
        const Result<std::vector<uint8_t>> built = BuildSoundtrack(ReadScore());
        Song s;
        if (!built) return s;
        const std::vector<uint8_t>& bytes = *built;
        std::ostringstream log;
        openmpt::module module(bytes, log);
        std::vector<float> l(4096), r(4096);
        for (;;) {
            size_t n = module.read(kRate, l.size(), l.data(), r.data());
            if (n == 0) break;
            s.left.insert(s.left.end(), l.begin(), l.begin() + static_cast<long>(n));
            s.right.insert(s.right.end(), r.begin(), r.begin() + static_cast<long>(n));
        }
        return s;
    }();
    return song;
}

// The show's parts: first order and order count.
struct Part {
    const char* name;
    int first, orders;
    bool drums;
};
constexpr Part kParts[] = {
    {"intro", 0, 4, false},      {"beat", 4, 4, true},    {"title", 8, 1, true},
    {"bluecrash", 9, 2, true},   {"mig1", 11, 2, true},   {"mig2", 13, 2, true},
    {"breakdown", 15, 3, false}, {"build", 18, 2, true},  {"theme", 20, 4, true},
    {"rally", 24, 2, true},      {"boat", 26, 2, true},   {"greetings", 28, 4, true},
    {"break", 32, 1, false},     {"climax", 33, 4, true}, {"cuts", 37, 4, true},
    {"outro", 41, 2, false},
};

size_t Frame(double seconds) {
    return static_cast<size_t>(std::lround(seconds * kRate));
}

// A second-order section (RBJ / BS.1770 forms).
struct Biquad {
    double b0, b1, b2, a1, a2;
    double z1 = 0, z2 = 0;
    double Process(double x) {
        double y = b0 * x + z1;
        z1 = b1 * x - a1 * y + z2;
        z2 = b2 * x - a2 * y;
        return y;
    }
};

Biquad HighPass(double f, double q) {
    double w = 2 * kPi * f / kRate, alpha = std::sin(w) / (2 * q), c = std::cos(w);
    double a0 = 1 + alpha;
    return {(1 + c) / 2 / a0, -(1 + c) / a0, (1 + c) / 2 / a0, -2 * c / a0, (1 - alpha) / a0};
}

Biquad LowPass(double f, double q) {
    double w = 2 * kPi * f / kRate, alpha = std::sin(w) / (2 * q), c = std::cos(w);
    double a0 = 1 + alpha;
    return {(1 - c) / 2 / a0, (1 - c) / a0, (1 - c) / 2 / a0, -2 * c / a0, (1 - alpha) / a0};
}

// The K-weighting of BS.1770 at 44.1 kHz: a high shelf (+4 dB above ~1.7 kHz) and a high-pass
// at 38 Hz, from the analog prototypes as libebur128 derives them.
std::vector<Biquad> KWeighting() {
    double k = std::tan(kPi * 1681.974450955533 / kRate), q = 0.7071752369554196;
    double vh = std::pow(10.0, 3.999843853973347 / 20), vb = std::pow(vh, 0.4996667741545416);
    double a0 = 1 + k / q + k * k;
    Biquad shelf{(vh + vb * k / q + k * k) / a0, 2 * (k * k - vh) / a0,
                 (vh - vb * k / q + k * k) / a0, 2 * (k * k - 1) / a0, (1 - k / q + k * k) / a0};
    k = std::tan(kPi * 38.13547087602444 / kRate);
    q = 0.5003270373238773;
    a0 = 1 + k / q + k * k;
    Biquad highPass{1, -2, 1, 2 * (k * k - 1) / a0, (1 - k / q + k * k) / a0};
    return {shelf, highPass};
}

// K-weighted power of every 100 ms of frames [begin, end).
std::vector<double> PowerSteps(const Song& s, size_t begin, size_t end) {
    auto kl = KWeighting(), kr = KWeighting();
    std::vector<double> power;
    const size_t step = kRate / 10;
    double sum = 0;
    for (size_t i = begin; i < end; ++i) {
        double l = s.left[i], r = s.right[i];
        for (auto& f : kl) l = f.Process(l);
        for (auto& f : kr) r = f.Process(r);
        sum += l * l + r * r;
        if ((i - begin + 1) % step == 0) {
            power.push_back(sum / step);
            sum = 0;
        }
    }
    return power;
}

double Lufs(double power) {
    return -0.691 + 10 * std::log10(std::max(power, 1e-20));
}

// Blocks of n steps of 100 ms, overlapping by all but one step.
std::vector<double> Blocks(const std::vector<double>& power, size_t n) {
    std::vector<double> blocks;
    for (size_t i = n - 1; i < power.size(); ++i) {
        double sum = 0;
        for (size_t k = 0; k < n; ++k) sum += power[i - k];
        blocks.push_back(sum / static_cast<double>(n));
    }
    return blocks;
}

// Integrated loudness in LUFS of frames [begin, end) with BS.1770's gating.
double Loudness(const Song& s, size_t begin, size_t end) {
    std::vector<double> blocks = Blocks(PowerSteps(s, begin, end), 4);  // 400 ms
    auto gatedMean = [&](double gate) {
        double total = 0;
        int n = 0;
        for (double b : blocks)
            if (Lufs(b) > gate) total += b, ++n;
        return n ? total / n : 0.0;
    };
    double relativeGate = Lufs(gatedMean(-70)) - 10;
    return Lufs(gatedMean(relativeGate));
}

// Loudness range in LU (EBU Tech 3342): the spread between the 10th and the 95th percentile
// of the 3 s short-term loudness, gated at -70 LUFS and 20 LU under their mean.
double LoudnessRange(const Song& s) {
    std::vector<double> blocks = Blocks(PowerSteps(s, 0, s.left.size()), 30);
    double total = 0;
    int n = 0;
    for (double b : blocks)
        if (Lufs(b) > -70) total += b, ++n;
    const double gate = Lufs(total / std::max(n, 1)) - 20;
    std::vector<double> kept;
    for (double b : blocks)
        if (Lufs(b) > gate) kept.push_back(Lufs(b));
    if (kept.empty()) return 0;
    std::sort(kept.begin(), kept.end());
    auto at = [&](double q) {
        return kept[static_cast<size_t>(std::lround(q * static_cast<double>(kept.size() - 1)))];
    };
    return at(0.95) - at(0.10);
}

double Db(double power) {
    return 10 * std::log10(std::max(power, 1e-20));
}

}  // namespace

TEST(SoundtrackMix, RendersTheWholeSong) {
    EXPECT_GE(Rendered().left.size(), Frame(kSongOrders * kOrderSeconds) - 512);
}

// -12 LUFS +-1 over the song, no sample within 1 dB of full scale, a loudness range of 7 LU
// or more, and the level follows the show: a quiet intro, the title hit above the beat, a
// much softer breakdown and outro, the climax the loudest, 1.5 LU above the theme.
TEST(SoundtrackMix, LoudnessFollowsTheShow) {
    const Song& s = Rendered();
    ASSERT_FALSE(s.left.empty());
    double integrated = Loudness(s, 0, s.left.size());
    EXPECT_NEAR(integrated, -12.0, 1.0);
    float peak = 0;
    for (size_t i = 0; i < s.left.size(); ++i)
        peak = std::max({peak, std::fabs(s.left[i]), std::fabs(s.right[i])});
    EXPECT_LT(20 * std::log10(peak), -1.0);

    std::map<std::string, double> level;
    for (const Part& p : kParts) {
        level[p.name] = Loudness(s, Frame(p.first * kOrderSeconds),
                                 Frame((p.first + p.orders) * kOrderSeconds));
        std::printf("  %-10s orders %2d-%2d  %6.1f LUFS\n", p.name, p.first, p.first + p.orders - 1,
                    level[p.name]);
    }
    const double range = LoudnessRange(s);
    std::printf("  song %.1f LUFS, sample peak %.2f dBFS, loudness range %.1f LU\n", integrated,
                20 * std::log10(peak), range);
    EXPECT_GE(range, 7.0);
    for (const Part& p : kParts) {
        if (std::string(p.name) != "climax") {
            EXPECT_LT(level[p.name], level["climax"]) << p.name;
        }
    }
    EXPECT_LT(level["intro"], level["beat"] - 2);
    EXPECT_LT(level["beat"], level["title"] - 1);
    EXPECT_GT(level["climax"], level["theme"] + 1.5);
    for (const char* quiet : {"intro", "breakdown", "outro"}) {
        EXPECT_LT(level[quiet], level["theme"] - 4) << quiet;
    }
    EXPECT_LT(level["outro"], level["cuts"] - 1);
}

// Wherever the drums play, the octave above 10 kHz (an eighth-order high-pass) stays 20 dB
// under the whole band, but no more than 34 dB (the hats and cymbals still sparkle), and the
// pads and arpeggios keep the side within 10 dB of the mid.
TEST(SoundtrackMix, DrumsAreNotFizzyAndThePadsAreWide) {
    const Song& s = Rendered();
    ASSERT_FALSE(s.left.empty());
    for (const Part& p : kParts) {
        std::vector<Biquad> hp;
        for (double q : {0.5098, 0.6013, 0.8999, 2.5629}) hp.push_back(HighPass(10000, q));
        double full = 0, high = 0, mid = 0, side = 0;
        for (size_t i = Frame(p.first * kOrderSeconds);
             i < Frame((p.first + p.orders) * kOrderSeconds); ++i) {
            double m = (s.left[i] + s.right[i]) / 2, d = (s.left[i] - s.right[i]) / 2;
            double h = m;
            for (auto& f : hp) h = f.Process(h);
            full += m * m;
            high += h * h;
            mid += m * m;
            side += d * d;
        }
        double highBelow = Db(full) - Db(high), sideBelow = Db(mid) - Db(side);
        std::printf("  %-10s above 10 kHz %5.1f dB under the band, side %4.1f dB under mid\n",
                    p.name, highBelow, sideBelow);
        if (p.drums) {
            EXPECT_GT(highBelow, 20.0) << p.name;
            EXPECT_LT(highBelow, 34.0) << p.name;
        }
        EXPECT_LT(sideBelow, 10.0) << p.name;
    }
}

// The song ends with a tail: the last chord (order 41, row 32) falls 27 dB from its loudest
// over more than four seconds and is silent before order 43.
TEST(SoundtrackMix, TheOutroDiesAwayOverSeconds) {
    const Song& s = Rendered();
    ASSERT_FALSE(s.left.empty());
    const double chordAt = (41 + 0.5) * kOrderSeconds;
    const size_t start = Frame(chordAt), window = kRate / 20;  // 50 ms
    std::vector<double> db;  // 50 ms RMS from the chord to order 43
    for (size_t i = start; i + window <= Frame(43 * kOrderSeconds); i += window) {
        double power = 0;
        for (size_t k = i; k < i + window; ++k)
            power += (s.left[k] * s.left[k] + s.right[k] * s.right[k]) / 2;
        db.push_back(Db(power / window));
    }
    ASSERT_FALSE(db.empty());
    const size_t loudest = std::max_element(db.begin(), db.end()) - db.begin();
    size_t fallen = loudest, lastAudible = 0;
    while (fallen < db.size() && db[fallen] > db[loudest] - 27) ++fallen;
    for (size_t i = 0; i < db.size(); ++i)
        if (db[i] > -60) lastAudible = i + 1;
    const double fall = static_cast<double>(fallen - loudest) / 20, heard = lastAudible / 20.0;
    std::printf("  the last chord: loudest %.1f dBFS, 27 dB down after %.2f s, heard for %.2f s\n",
                db[loudest], fall, heard);
    EXPECT_GT(db[loudest], -25.0);
    EXPECT_GT(fall, 4.0);
    EXPECT_LT(heard, 43 * kOrderSeconds - chordAt - 0.1);
}

// The kick punches: below 150 Hz, where the bass's roots sit, the 40 ms after each kick stand
// 6 dB above the bass between the hits (200-440 ms after each) wherever the kick plays.
TEST(SoundtrackMix, TheKickStandsAboveTheBass) {
    const Song& s = Rendered();
    ASSERT_FALSE(s.left.empty());
    const Result<score::Score> parsed = score::ParseScore(ReadScore());
    ASSERT_TRUE(parsed) << parsed.error();
    const score::Score& score = *parsed;
    std::vector<double> low(s.left.size());  // the mono mix through a 4th-order low-pass
    Biquad a = LowPass(150, 0.5412), b = LowPass(150, 1.3066);
    for (size_t i = 0; i < low.size(); ++i)
        low[i] = b.Process(a.Process((s.left[i] + s.right[i]) / 2));
    auto rms = [&](double from, double to) {
        double sum = 0;
        size_t n = 0;
        for (size_t i = Frame(from); i < Frame(to) && i < low.size(); ++i, ++n)
            sum += low[i] * low[i];
        return Db(sum / std::max<size_t>(n, 1));
    };
    const double row = kOrderSeconds / 64;
    const size_t channels = score.channels.size();
    for (const Part& p : kParts) {
        if (!p.drums) continue;
        std::vector<double> kicks;
        for (int o = p.first; o < p.first + p.orders; ++o)
            for (int r = 0; r < 64; ++r) {
                const xm::Cell& c = score.patterns[score.orders[o]].cells[r * channels];
                if (c.note && c.instrument && score.instruments[c.instrument - 1u].voice == "kick")
                    kicks.push_back((o * 64 + r) * row);
            }
        std::vector<double> above;
        for (size_t k = 0; k + 1 < kicks.size(); ++k)
            if (kicks[k + 1] - kicks[k] > 0.45)
                above.push_back(rms(kicks[k], kicks[k] + 0.04) -
                                rms(kicks[k] + 0.2, kicks[k] + 0.44));
        if (above.size() < 4) continue;
        std::sort(above.begin(), above.end());
        const double median = above[above.size() / 2];
        std::printf("  %-10s the kick %.1f dB above the bass (%zu hits)\n", p.name, median,
                    above.size());
        EXPECT_GT(median, 6.0) << p.name;
    }
}

// A tight kick: its body below 60 Hz peaks within 50 ms of the hit and has fallen 20 dB by
// 150 ms (the old kick's peaked at 80-120 ms and rang for 400 ms).
TEST(SoundtrackVoices, TheKickIsTight) {
    synth::Voice v;
    ASSERT_TRUE(synth::RenderVoice("kick", &v));
    ASSERT_EQ(v.rate, 22050);
    // Fourth-order low-pass at 60 Hz (rate 22050: scale the cutoff for kRate-based helpers).
    const double f = 60.0 * kRate / v.rate;
    Biquad a = LowPass(f, 0.5412), b = LowPass(f, 1.3066);
    const size_t window = static_cast<size_t>(v.rate / 100);  // 10 ms
    std::vector<double> env;
    double power = 0;
    for (size_t i = 0; i < v.data.size(); ++i) {
        double y = b.Process(a.Process(v.data[i] / 32768.0));
        power += y * y;
        if ((i + 1) % window == 0) env.push_back(power / window), power = 0;
    }
    size_t peak = std::max_element(env.begin(), env.end()) - env.begin();
    std::printf("  kick body peaks at %zu ms, %.1f dB under it at 150 ms\n", peak * 10,
                Db(env[peak]) - Db(env[15]));
    EXPECT_LE(peak * 10, 50u);
    EXPECT_GT(Db(env[peak]) - Db(env[15]), 20.0);
}

// The climax (orders 33-36) is new material, not the theme (20-23) again: its pads, lead and
// drums differ from the theme's on most rows. No pattern plays twice (the greetings' second
// time included), and no two orders of different parts are near-copies.
TEST(SoundtrackScore, NoPartIsACopyOfAnother) {
    const Result<score::Score> parsed = score::ParseScore(ReadScore());
    ASSERT_TRUE(parsed) << parsed.error();
    const score::Score& s = *parsed;
    ASSERT_EQ(s.orders.size(), static_cast<size_t>(kSongOrders));
    auto partOf = [](int order) {
        for (const Part& p : kParts)
            if (order >= p.first && order < p.first + p.orders) return p.name;
        return "silence";
    };
    // Of the cells that hold something in either order, the share that is the same.
    auto same = [&s](int a, int b) {
        const auto& pa = s.patterns[s.orders[a]].cells;
        const auto& pb = s.patterns[s.orders[b]].cells;
        int used = 0, equal = 0;
        for (size_t i = 0; i < pa.size(); ++i) {
            if (pa[i] == xm::Cell{} && pb[i] == xm::Cell{}) continue;
            ++used;
            equal += pa[i] == pb[i];
        }
        return used ? static_cast<double>(equal) / used : 1.0;
    };
    for (int i = 0; i < 4; ++i) {
        EXPECT_LT(same(20 + i, 33 + i), 0.5) << "order " << 33 + i;
        EXPECT_NE(s.orders[20 + i], s.orders[33 + i]);
    }
    for (int a = 0; a < kSongOrders - 1; ++a)
        for (int b = a + 1; b < kSongOrders - 1; ++b) {
            EXPECT_NE(s.orders[a], s.orders[b]) << "orders " << a << " and " << b;
            if (std::string(partOf(a)) != partOf(b)) {
                EXPECT_LT(same(a, b), 0.8) << "orders " << a << " and " << b;
            }
        }
}

// Sustained voices (pads, bass, lead) hold until their channel plays another note or a key
// off: none may be left hanging over a part that does not play that channel. No note holds
// longer than two orders.
TEST(SoundtrackScore, NoNoteIsLeftHanging) {
    const Result<score::Score> parsed = score::ParseScore(ReadScore());
    ASSERT_TRUE(parsed) << parsed.error();
    const score::Score& s = *parsed;
    // Which instruments hold: their envelope (the score's or the voice's) has a sustain point.
    std::vector<bool> holds;
    for (const auto& def : s.instruments) {
        synth::Voice v;
        ASSERT_TRUE(synth::RenderVoice(def.voice, &v));
        holds.push_back((def.hasEnvelope ? def.envelope : v.envelope).sustain >= 0);
    }
    const size_t channels = s.channels.size();
    std::vector<int> heldSince(channels, -1);  // absolute row of the held note, -1 none
    std::vector<int> instrument(channels, 0);  // the channel's last instrument, 1-based
    for (size_t o = 0; o < s.orders.size(); ++o) {
        const xm::Pattern& p = s.patterns[s.orders[o]];
        for (int row = 0; row < p.rows; ++row) {
            const int now = static_cast<int>(o) * 64 + row;
            for (size_t ch = 0; ch < channels; ++ch) {
                const xm::Cell& c = p.cells[static_cast<size_t>(row) * channels + ch];
                if (c.instrument) instrument[ch] = c.instrument;
                if (c.note == xm::kNoteOff) heldSince[ch] = -1;
                if (c.note && c.note != xm::kNoteOff)
                    heldSince[ch] = instrument[ch] && holds[instrument[ch] - 1u] ? now : -1;
                if (heldSince[ch] >= 0) {
                    EXPECT_LE(now - heldSince[ch], 128)
                        << "channel " << s.channels[ch] << " order " << o << " row " << row;
                    if (now - heldSince[ch] > 128) heldSince[ch] = -1;  // report once
                }
            }
        }
    }
}

// Sections have textures of their own and the harmony moves: the arpeggio rests in the
// breakdown, the first jet, the rally car, the speedboat's reprise and the first greetings;
// the bars play at least four kick and snare grooves (half time and breakbeat among them);
// somewhere the chords change every half bar; the climax is in another key (B minor: its pads
// hold F sharps and C sharps, which A minor has not); the greetings' second time is not their
// first again; at most 16 orders open with a crash; a lead plays the call in the first minute
// (orders 6-7 and 9-10); three lead timbres; and the module uses the tracker's arpeggio, tone
// portamento, vibrato and volume slide effects.
TEST(SoundtrackScore, SectionsHaveTexturesAndTheHarmonyMoves) {
    const Result<score::Score> parsed = score::ParseScore(ReadScore());
    ASSERT_TRUE(parsed) << parsed.error();
    const score::Score& s = *parsed;
    const size_t channels = s.channels.size();
    auto voiceOf = [&s](const xm::Cell& c) {
        return c.instrument ? s.instruments[c.instrument - 1u].voice : std::string();
    };
    auto cell = [&](int order, int row, size_t ch) -> const xm::Cell& {
        return s.patterns[s.orders[order]].cells[static_cast<size_t>(row) * channels + ch];
    };
    auto count = [&](int order, const std::string& voice) {
        int n = 0;
        for (int row = 0; row < 64; ++row)
            for (size_t ch = 0; ch < channels; ++ch)
                n += cell(order, row, ch).note && voiceOf(cell(order, row, ch)) == voice;
        return n;
    };
    for (int o : {15, 16, 17, 11, 12, 24, 25, 26, 27, 28, 29}) {
        EXPECT_LT(count(o, "pluck"), 20) << "order " << o;  // sixteenths are 32 an order
    }

    std::set<std::string> grooves;  // kick and snare/clap rows of a bar
    for (int o = 0; o < songtest::kSongOrders; ++o)
        for (int bar = 0; bar < 64; bar += 32) {
            std::string g;
            for (int row = bar; row < bar + 32; ++row)
                for (size_t ch = 0; ch < channels; ++ch) {
                    const std::string v = voiceOf(cell(o, row, ch));
                    if (cell(o, row, ch).note && (v == "kick" || v == "snare" || v == "clap"))
                        g += std::to_string(row - bar) + (v == "kick" ? "k " : "s ");
                }
            if (g.find('k') != std::string::npos) grooves.insert(g);
        }
    EXPECT_GE(grooves.size(), 4u);

    // The pads' pitch classes on every half bar; a change within a bar is a faster harmony.
    auto padChord = [&](int order, int row) {
        std::set<int> pcs;
        for (int r = row; r >= 0; --r) {
            bool any = false;
            for (size_t ch = 0; ch < channels; ++ch) {
                const xm::Cell& c = cell(order, r, ch);
                const std::string v = voiceOf(c);
                if (c.note && c.note != xm::kNoteOff && (v == "pad" || v == "padb")) {
                    pcs.insert((c.note - 1) % 12);
                    any = true;
                }
            }
            if (any) break;
        }
        return pcs;
    };
    bool halfBar = false;
    for (int o = 0; o < songtest::kSongOrders && !halfBar; ++o)
        halfBar = padChord(o, 0) != padChord(o, 16) && !padChord(o, 16).empty();
    EXPECT_TRUE(halfBar);
    for (int o = 33; o <= 36; ++o) {
        bool sharps = false;
        for (int row : {0, 32})
            for (int pc : padChord(o, row)) sharps |= pc == 6 || pc == 1;  // F#, C#
        EXPECT_TRUE(sharps) << "order " << o;
    }
    EXPECT_NE(s.orders[28], s.orders[30]);
    EXPECT_NE(s.orders[29], s.orders[31]);

    int crashes = 0;
    for (int o = 0; o < songtest::kSongOrders; ++o)
        for (size_t ch = 0; ch < channels; ++ch)
            crashes += cell(o, 0, ch).note && voiceOf(cell(o, 0, ch)) == "crash";
    EXPECT_LE(crashes, 16);

    std::set<std::string> leads;
    std::set<int> effects;
    for (int o = 0; o < songtest::kSongOrders; ++o)
        for (int row = 0; row < 64; ++row)
            for (size_t ch = 0; ch < channels; ++ch) {
                const xm::Cell& c = cell(o, row, ch);
                const std::string v = voiceOf(c);
                if (c.note && (v == "lead" || v == "chip" || v == "bell")) leads.insert(v);
                if (c.effect != 8 && (c.effect || c.param)) effects.insert(c.effect);
            }
    EXPECT_EQ(leads.size(), 3u);
    for (int e : {0x0, 0x3, 0x4, 0xA}) {
        EXPECT_EQ(effects.count(e), 1u) << "effect " << e;
    }
    for (int e : {0xB, 0xD, 0xF, 0xE}) {  // nothing that moves the song's timing
        EXPECT_EQ(effects.count(e), 0u) << "effect " << e;
    }
    for (int o : {6, 7, 9, 10}) {
        EXPECT_GT(count(o, "chip"), 4) << "order " << o;
    }
}
