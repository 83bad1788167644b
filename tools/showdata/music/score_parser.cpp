/*
 * Turns score text into a Score. Each non-blank line is split into words, and its first word sends
 * it to a Parser method, which fills the Score and the parser's own name-to-number maps. Tracks
 * are named, repeatable row lists. Lines inside a pattern copy a track onto one channel of the
 * newest pattern, applying transpose, panning, instrument override and volume scaling. Order of
 * declaration matters: channels come before patterns, and instruments and tracks come before the
 * lines that name them. Every error throws ParseError, which ParseScore catches and returns as a
 * failure message with the line number.
 */
#include "music/score_parser.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <map>
#include <sstream>

#include "music/synth.h"

namespace score {
namespace {

// One track's rows. TrackHeader sizes cells to length, and TrackRow indexes them by row number;
// rows not listed keep default cells.
struct Track {
    int length = kPatternRows;
    std::vector<xm::Cell> cells;
};

// A line of 0 marks a whole-score error raised by Finish; ParseScore reports it as "score: "
// instead of a line number.
struct ParseError {
    int line;
    std::string message;
};

// Never returns, so callers can use it as a guard and continue as if the input were valid.
[[noreturn]] void Fail(int line, const std::string& message) {
    throw ParseError{line, message};
}

// Whitespace-separated words up to a comment: a '#' that starts a word (a sharp inside a
// note such as C#4 is not one).
std::vector<std::string> Tokens(const std::string& line) {
    std::vector<std::string> tokens;
    std::istringstream in(line);
    // An empty or comment-only line gives no tokens, and ParseScore skips it.
    for (std::string t; in >> t && t[0] != '#';) tokens.push_back(t);
    return tokens;
}

// A leading '+' is stepped over because from_chars does not accept it, while a '-' is parsed by
// from_chars itself; trailing characters fail, so "+3" gives 3 but "3x" is rejected.
bool ToInt(const std::string& s, int* value) {
    if (s.empty()) return false;
    const char* begin = s.data() + (s[0] == '+' ? 1 : 0);
    auto [end, ec] = std::from_chars(begin, s.data() + s.size(), *value);
    return ec == std::errc() && end == s.data() + s.size();
}

// For example, "bpm 20" with the range 32..255 fails with the range spelled out in the message.
int IntInRange(int line, const std::string& what, const std::string& s, int lo, int hi) {
    int v = 0;
    if (!ToInt(s, &v) || v < lo || v > hi)
        Fail(line, what + " must be a whole number from " + std::to_string(lo) + " to " +
                       std::to_string(hi) + ", not '" + s + "'");
    return v;
}

// A letter or underscore first, then only letters, digits and underscores; "9a" and "" are
// rejected.
bool IsName(const std::string& s) {
    if (s.empty() || !(std::isalpha(static_cast<unsigned char>(s[0])) || s[0] == '_')) return false;
    return std::all_of(s.begin(), s.end(), [](char c) {
        return std::isalnum(static_cast<unsigned char>(c)) || c == '_';
    });
}

// Line tests these before treating a word as a channel, so a channel with one of these names could
// never be addressed; Channels therefore refuses them.
const char* const kKeywords[] = {"title",      "speed", "bpm",     "channels",
                                 "instrument", "track", "pattern", "order"};

bool IsKeyword(const std::string& s) {
    return std::find(std::begin(kKeywords), std::end(kKeywords), s) != std::end(kKeywords);
}

// "C-4", "C#4" -> 1..96; "===" or "off" -> key off; "..." -> 0.
uint8_t ParseNote(int line, const std::string& s) {
    if (s == "...") return 0;
    if (s == "===" || s == "off") return xm::kNoteOff;
    // The spaces put each letter at its semitone index: C=0, D=2, E=4, F=5, G=7, A=9, B=11; the
    // check on s[0] below stops a space from matching.
    static const std::string kLetters = "C D EF G A B";  // semitone of each letter
    size_t semitone = s.size() == 3 ? kLetters.find(s[0]) : std::string::npos;
    if (semitone == std::string::npos || s[0] == ' ' || (s[1] != '-' && s[1] != '#') ||
        s[2] < '0' || s[2] > '7' || (s[1] == '#' && (s[0] == 'E' || s[0] == 'B')))
        Fail(line, "'" + s + "' is not a note (C-4, F#3, === for key off, ... for none)");
    // Octave*12 + semitone + sharp + 1: "C-0" gives 1, "C#4" gives 4*12+0+1+1 = 50, "B-7" gives
    // 96. E# and B# are rejected above.
    return static_cast<uint8_t>((s[2] - '0') * 12 + static_cast<int>(semitone) +
                                (s[1] == '#' ? 1 : 0) + 1);
}

int HexDigit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    return -1;
}

// "A0F": effect letter (0-9, A-Z) and a two-digit hex parameter.
void ParseEffect(int line, const std::string& s, xm::Cell* cell) {
    if (s == "...") return;
    char e = static_cast<char>(std::toupper(static_cast<unsigned char>(s.empty() ? 0 : s[0])));
    // Digits map to 0..9 and letters to 10..35, so "A0F" gives effect 10 with parameter 0x0F = 15;
    // "..." returns earlier and leaves the cell's effect untouched.
    int effect = (e >= '0' && e <= '9') ? e - '0' : (e >= 'A' && e <= 'Z') ? e - 'A' + 10 : -1;
    if (s.size() != 3 || effect < 0 || HexDigit(s[1]) < 0 || HexDigit(s[2]) < 0)
        Fail(line, "'" + s + "' is not an effect (a letter or digit and two hex digits, e.g. A0F)");
    cell->effect = static_cast<uint8_t>(effect);
    cell->param = static_cast<uint8_t>(HexDigit(s[1]) * 16 + HexDigit(s[2]));
}

xm::Envelope ParseEnvelope(int line, const std::string& s) {
    xm::Envelope env;
    std::istringstream in(s);
    // Points are separated by commas. An empty value (envelope with no '=') yields no points and
    // fails the count check below.
    for (std::string point; std::getline(in, point, ',');) {
        size_t colon = point.find(':');
        if (colon == std::string::npos)
            Fail(line, "envelope points are tick:volume, not '" + point + "'");
        xm::EnvelopePoint p;
        p.tick = static_cast<uint16_t>(
            IntInRange(line, "envelope tick", point.substr(0, colon), 0, 65535));
        p.value = static_cast<uint16_t>(
            IntInRange(line, "envelope volume", point.substr(colon + 1), 0, 64));
        // Ticks must strictly increase, so "0:64,0:32" fails on the second point.
        if (!env.points.empty() && p.tick <= env.points.back().tick)
            Fail(line, "envelope ticks must increase");
        env.points.push_back(p);
    }
    if (env.points.size() < 2 || env.points.size() > xm::kMaxEnvelopePoints)
        Fail(line, "an envelope has 2 to 12 points");
    return env;
}

class Parser {
  public:
    // Keeps a reference to the caller's Score, which must outlive the parser.
    explicit Parser(Score* out) : s_(*out) {}

    void Line(int line, const std::vector<std::string>& t) {
        const std::string& key = t[0];
        // A word starting with a digit is a track row. Keywords are tested before the pattern-line
        // fallback, so inside a pattern any other word is read as a channel name.
        if (std::isdigit(static_cast<unsigned char>(key[0]))) return TrackRow(line, t);
        if (key == "title") return Title(line, t);
        if (key == "speed") return Setting(line, t, 1, 31, &s_.speed);
        if (key == "bpm") return Setting(line, t, 32, 255, &s_.bpm);
        if (key == "channels") return Channels(line, t);
        if (key == "instrument") return Instrument(line, t);
        if (key == "track") return TrackHeader(line, t);
        if (key == "pattern") return PatternHeader(line, t);
        if (key == "order") return Order(line, t);
        if (block_ == Block::kPattern) return PatternLine(line, t);
        Fail(line, "unknown keyword '" + key + "'");
    }

    void Finish() {
        if (s_.channels.empty()) Fail(0, "no 'channels' line");
        if (s_.orders.empty()) Fail(0, "the order list is empty");
    }

  private:
    enum class Block { kNone, kTrack, kPattern };

    void Title(int line, const std::vector<std::string>& t) {
        std::string title;
        // The words are rejoined with single spaces, so runs of spaces in the title collapse; the
        // 20-character limit applies to the rejoined text.
        for (size_t i = 1; i < t.size(); ++i) title += (i > 1 ? " " : "") + t[i];
        if (title.size() > 20) Fail(line, "the title has at most 20 characters");
        s_.title = title;
        block_ = Block::kNone;
    }

    void Setting(int line, const std::vector<std::string>& t, int lo, int hi, int* value) {
        if (t.size() != 2) Fail(line, "'" + t[0] + "' takes one number");
        *value = IntInRange(line, t[0], t[1], lo, hi);
        // Any header other than track or pattern ends the current block, so later row or channel
        // lines fail until a new header appears.
        block_ = Block::kNone;
    }

    void Channels(int line, const std::vector<std::string>& t) {
        if (!s_.channels.empty()) Fail(line, "channels are already named");
        // t includes the keyword itself, so this allows 1 to kMaxChannels names.
        if (t.size() < 2 || t.size() > xm::kMaxChannels + 1) Fail(line, "name 1 to 32 channels");
        for (size_t i = 1; i < t.size(); ++i) {
            // name or name:pan (0..255), the panning every note on the channel gets
            size_t colon = t[i].find(':');
            std::string name = t[i].substr(0, colon);
            if (!IsName(name) || IsKeyword(name))
                Fail(line, "'" + name + "' is not a channel name");
            if (Channel(name) >= 0) Fail(line, "channel '" + name + "' is named twice");
            s_.channels.push_back(name);
            // Runs parallel to s_.channels; -1 means no pan was given, so PatternLine leaves
            // panning to the instrument.
            channelPan_.push_back(
                colon == std::string::npos
                    ? -1
                    : IntInRange(line, "channel pan", t[i].substr(colon + 1), 0, 255));
        }
        block_ = Block::kNone;
    }

    int Channel(const std::string& name) const {
        auto it = std::find(s_.channels.begin(), s_.channels.end(), name);
        return it == s_.channels.end() ? -1 : static_cast<int>(it - s_.channels.begin());
    }

    void Instrument(int line, const std::vector<std::string>& t) {
        block_ = Block::kNone;
        if (t.size() < 3) Fail(line, "instrument needs a name and a voice");
        if (!IsName(t[1])) Fail(line, "'" + t[1] + "' is not an instrument name");
        if (instruments_.count(t[1])) Fail(line, "instrument '" + t[1] + "' is defined twice");
        if (s_.instruments.size() >= 128) Fail(line, "at most 128 instruments");
        const auto& voices = synth::VoiceNames();
        if (std::find(voices.begin(), voices.end(), t[2]) == voices.end()) {
            std::string list;
            for (const auto& v : voices) list += (list.empty() ? "" : ", ") + v;
            Fail(line, "unknown voice '" + t[2] + "' (voices: " + list + ")");
        }
        InstrumentDef def;
        def.name = t[1];
        def.voice = t[2];
        int sustain = -1;
        for (size_t i = 3; i < t.size(); ++i) {
            size_t eq = t[i].find('=');
            std::string k = t[i].substr(0, eq),
                        v = eq == std::string::npos ? "" : t[i].substr(eq + 1);
            if (k == "volume")
                def.volume = IntInRange(line, "volume", v, 0, 64);
            else if (k == "pan")
                def.panning = IntInRange(line, "pan", v, 0, 255);
            else if (k == "fadeout")
                def.fadeout = IntInRange(line, "fadeout", v, 0, 4095);
            else if (k == "sustain")
                sustain = IntInRange(line, "sustain", v, 0, 11);
            else if (k == "envelope") {
                def.envelope = ParseEnvelope(line, v);
                def.hasEnvelope = true;
            } else
                Fail(line, "unknown instrument setting '" + t[i] + "'");
        }
        // Checked after all settings, so "sustain=" may come before or after "envelope="; the
        // index must name one of the parsed points.
        if (sustain >= 0) {
            if (!def.hasEnvelope || sustain >= static_cast<int>(def.envelope.points.size()))
                Fail(line, "sustain must name a point of the instrument's envelope");
            def.envelope.sustain = sustain;
        }
        // Instrument numbers start at 1 because 0 in a cell means no instrument; with at most 128
        // instruments every number fits a uint8_t.
        instruments_[def.name] = static_cast<int>(s_.instruments.size()) + 1;
        s_.instruments.push_back(def);
    }

    void TrackHeader(int line, const std::vector<std::string>& t) {
        if (t.size() < 2 || t.size() > 3) Fail(line, "track takes a name and an optional length");
        if (!IsName(t[1])) Fail(line, "'" + t[1] + "' is not a track name");
        if (tracks_.count(t[1])) Fail(line, "track '" + t[1] + "' is defined twice");
        Track track;
        if (t.size() == 3) {
            track.length = IntInRange(line, "track length", t[2], 1, kPatternRows);
            // The length must divide 64 so repeats fill a pattern exactly; a 16-row track plays
            // four times.
            if (kPatternRows % track.length)
                Fail(line, "track length must divide 64 (1, 2, 4, 8, 16, 32 or 64)");
        }
        track.cells.resize(static_cast<size_t>(track.length));
        // Points into the map's node, which stays valid as later tracks are inserted into the
        // std::map.
        current_ = &(tracks_[t[1]] = track);
        lastRow_ = -1;
        block_ = Block::kTrack;
    }

    void TrackRow(int line, const std::vector<std::string>& t) {
        if (block_ != Block::kTrack) Fail(line, "a row line belongs under a 'track' line");
        int row = IntInRange(line, "row", t[0], 0, current_->length - 1);
        // lastRow_ is reset by each track header, so row numbers restart per track but must
        // strictly increase within it.
        if (row <= lastRow_) Fail(line, "rows must be listed in increasing order");
        lastRow_ = row;
        if (t.size() < 2 || t.size() > 5)
            Fail(line, "a row is: row note [instrument [volume [effect]]]");
        xm::Cell& c = current_->cells[static_cast<size_t>(row)];
        c.note = ParseNote(line, t[1]);
        // ".." keeps the column empty, so a later column can still be given.
        if (t.size() > 2 && t[2] != "..") {
            auto it = instruments_.find(t[2]);
            if (it == instruments_.end()) Fail(line, "unknown instrument '" + t[2] + "'");
            c.instrument = static_cast<uint8_t>(it->second);
        }
        if (t.size() > 3 && t[3] != "..")
            c.volume = static_cast<uint8_t>(0x10 + IntInRange(line, "volume", t[3], 0, 64));
        if (t.size() > 4) ParseEffect(line, t[4], &c);
    }

    void PatternHeader(int line, const std::vector<std::string>& t) {
        if (s_.channels.empty()) Fail(line, "name the channels before the first pattern");
        if (t.size() < 2 || t.size() > 3 || !IsName(t[1]))
            Fail(line, "pattern takes a name and an optional level N%");
        // Reset for every pattern; it scales every channel line under this header.
        patternPercent_ = 100;
        if (t.size() == 3) {
            if (t[2].back() != '%')
                Fail(line, "a pattern's level is written N%, not '" + t[2] + "'");
            patternPercent_ =
                IntInRange(line, "pattern level", t[2].substr(0, t[2].size() - 1), 0, 100);
        }
        if (patterns_.count(t[1])) Fail(line, "pattern '" + t[1] + "' is defined twice");
        if (s_.patterns.size() >= 256) Fail(line, "at most 256 patterns");
        // Stores the 0-based index that Order writes; the cap of 256 keeps it inside a uint8_t.
        patterns_[t[1]] = static_cast<int>(s_.patterns.size());
        s_.patternNames.push_back(t[1]);
        xm::Pattern p;
        p.rows = kPatternRows;
        // Row-major layout: a cell lives at row*channels + channel, with the channel count fixed
        // at this point.
        p.cells.resize(static_cast<size_t>(kPatternRows) * s_.channels.size());
        s_.patterns.push_back(std::move(p));
        block_ = Block::kPattern;
    }

    // <channel> <track> [+N|-N] [N%] [pan=N] [at=N] [ins=NAME]: the track from row N (0) to the
    // end of the pattern, repeated, its notes played by instrument NAME if given; a later line
    // for the same channel overwrites from its own row on.
    void PatternLine(int line, const std::vector<std::string>& t) {
        // Writes into the newest pattern only, s_.patterns.back(), which the kPattern block
        // guarantees exists.
        int ch = Channel(t[0]);
        if (ch < 0) Fail(line, "unknown channel '" + t[0] + "'");
        if (t.size() < 2) Fail(line, "which track plays on channel '" + t[0] + "'?");
        auto it = tracks_.find(t[1]);
        if (it == tracks_.end()) Fail(line, "unknown track '" + t[1] + "'");
        int transpose = 0, percent = 100, pan = channelPan_[static_cast<size_t>(ch)], start = 0;
        int instrument = 0;  // 0: the track's own
        for (size_t i = 2; i < t.size(); ++i) {
            const std::string& o = t[i];
            if (o[0] == '+' || o[0] == '-')
                transpose = IntInRange(line, "transpose", o, -95, 95);
            else if (o.back() == '%')
                percent = IntInRange(line, "volume percent", o.substr(0, o.size() - 1), 0, 100);
            else if (o.rfind("pan=", 0) == 0)
                pan = IntInRange(line, "pan", o.substr(4), 0, 255);
            else if (o.rfind("at=", 0) == 0)
                start = IntInRange(line, "start row", o.substr(3), 0, 63);
            else if (o.rfind("ins=", 0) == 0) {
                auto ins = instruments_.find(o.substr(4));
                if (ins == instruments_.end())
                    Fail(line, "unknown instrument '" + o.substr(4) + "'");
                instrument = ins->second;
            } else
                Fail(line, "unknown track option '" + o + "'");
        }
        // Combines the line and pattern levels with rounding: 80% in a 50% pattern gives
        // (4000+50)/100 = 40.
        percent = (percent * patternPercent_ + 50) / 100;  // the pattern's level on top
        const Track& track = it->second;
        xm::Pattern& p = s_.patterns.back();
        int channels = static_cast<int>(s_.channels.size());
        // Fills rows start..63, cycling through the track. With at=48 and a 16-row track, track
        // rows 0..15 land on pattern rows 48..63. Empty track cells are copied too, so earlier
        // content from row start on is overwritten.
        for (int row = 0; row + start < kPatternRows; ++row) {
            xm::Cell c = track.cells[static_cast<size_t>(row % track.length)];
            bool effectFree = !c.effect && !c.param;
            // The override replaces only cells that name an instrument, and it happens before the
            // volume lookup below, so the new instrument's volume is used.
            if (instrument && c.instrument) c.instrument = static_cast<uint8_t>(instrument);
            if (c.note && c.note != xm::kNoteOff) {
                int note = c.note + transpose;
                if (note < 1 || note > 96) Fail(line, "transposing moves a note out of C-0..B-7");
                c.note = static_cast<uint8_t>(note);
                // Panning is added only to real notes whose cell has no effect of its own, so a
                // track's explicit effects are kept.
                if (pan >= 0 && effectFree) {
                    c.effect = 8;  // set panning
                    c.param = static_cast<uint8_t>(pan);
                }
            }
            // A row's volume is relative to its instrument's (64 = the instrument's own), so
            // the instrument volumes work as the mix faders.
            int own = c.instrument ? s_.instruments[c.instrument - 1u].volume : 64;
            // Example: row volume 0x30 (32) with an instrument volume of 48 gives (32*48+32)/64 =
            // 24. With no row volume, a named instrument gives its own level. With neither, the
            // result is -1 and the column stays empty.
            int volume = c.volume ? ((c.volume - 0x10) * own + 32) / 64 : c.instrument ? own : -1;
            // A cell with no row volume and a level of 100% keeps an empty volume column;
            // otherwise the volume is scaled by percent and re-encoded with 0x10.
            if (volume >= 0 && (c.volume || percent != 100))
                c.volume = static_cast<uint8_t>(0x10 + (volume * percent + 50) / 100);
            p.cells[static_cast<size_t>((row + start) * channels + ch)] = c;
        }
    }

    void Order(int line, const std::vector<std::string>& t) {
        block_ = Block::kNone;
        // Entries are appended, so several order lines extend one list and a pattern may repeat.
        if (t.size() < 2) Fail(line, "order lists one or more patterns");
        for (size_t i = 1; i < t.size(); ++i) {
            auto it = patterns_.find(t[i]);
            if (it == patterns_.end()) Fail(line, "unknown pattern '" + t[i] + "'");
            if (s_.orders.size() >= xm::kMaxOrders) Fail(line, "more than 256 orders");
            s_.orders.push_back(static_cast<uint8_t>(it->second));
        }
    }

    Score& s_;
    Block block_ = Block::kNone;
    // Maps each instrument name to its 1-based number as written into cells.
    std::map<std::string, int> instruments_;
    std::map<std::string, Track> tracks_;
    std::map<std::string, int> patterns_;
    std::vector<int> channelPan_;  // -1: the instrument's own panning
    // Null until the first track header; TrackRow dereferences it only when block_ is kTrack,
    // which TrackHeader sets together with it.
    Track* current_ = nullptr;
    int patternPercent_ = 100;  // the current pattern's level
    int lastRow_ = -1;
};

}  // namespace

Result<Score> ParseScore(const std::string& text) {
    Score score;
    Parser parser(&score);
    try {
        std::istringstream in(text);
        int number = 0;
        for (std::string line; std::getline(in, line);) {
            // Numbers count every line, including skipped blank and comment lines, so messages
            // match the source text.
            ++number;
            auto tokens = Tokens(line);
            if (!tokens.empty()) parser.Line(number, tokens);
        }
        parser.Finish();
    } catch (const ParseError& e) {
        // The global Fail is named explicitly so that this file's throwing Fail is not called; its
        // value is returned as the failed Result, and the partly filled score is dropped.
        return ::Fail((e.line > 0 ? "line " + std::to_string(e.line) + ": " : "score: ") +
                      e.message);
    }
    return score;
}

}  // namespace score
