#!/usr/bin/env python3
"""What a module plays, read from its pattern data as a tracker shows it: per order the
instruments that sound (pads, arpeggio, leads, drums), the drum grooves, the chords and
progressions, the crashes on row 0, the tracker effects, and - given a mono 1 kHz rendering
of the sub band - how far the kick stands above the bass between hits.

  song-facts.py module.xm [BAND=low.raw ...]

low.raw: signed 16-bit mono samples at 1000 Hz of a low band of the song, e.g. below 80 Hz
(sox song.wav -t s16 -c 1 -r 1000 sub.raw sinc -80 -t 20), BAND its name. Instrument roles follow their names
(kick, snare, clap, hat, openhat, crash, pad*, pluck, lead*/chip*/bell*, bass*)."""
import array
import math
import struct
import sys

ORDER_SECONDS = 3.84
ROW_SECONDS = ORDER_SECONDS / 64
NOTE_OFF = 97
NAMES = ["C", "C#", "D", "Eb", "E", "F", "F#", "G", "Ab", "A", "Bb", "B"]
EFFECTS = "0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZ"


def read_xm(path):
    data = open(path, "rb").read()
    if data[:17] != b"Extended Module: ":
        sys.exit("song-facts: not an XM module: " + path)
    header_size = struct.unpack_from("<I", data, 60)[0]
    length, _, channels, npatterns, ninstruments = struct.unpack_from("<5H", data, 64)
    orders = list(data[80:80 + length])
    pos = 60 + header_size
    patterns = []
    for _ in range(npatterns):
        hlen, _, rows, packed = struct.unpack_from("<IBHH", data, pos)
        pos += hlen
        cells, p = [], pos
        while len(cells) < rows * channels and p < pos + packed:
            b = data[p]
            p += 1
            cell = [0, 0, 0, 0, 0]
            if b & 0x80:
                for bit in range(5):
                    if b & (1 << bit):
                        cell[bit] = data[p]
                        p += 1
            else:
                cell[0] = b
                cell[1:5] = data[p:p + 4]
                p += 4
            cells.append(tuple(cell))
        cells += [(0, 0, 0, 0, 0)] * (rows * channels - len(cells))
        patterns.append([cells[r * channels:(r + 1) * channels] for r in range(rows)])
        pos += packed
    instruments = []
    for _ in range(ninstruments):
        size = struct.unpack_from("<I", data, pos)[0]
        name = data[pos + 4:pos + 26].split(b"\0")[0].decode("latin-1").strip()
        nsamples = struct.unpack_from("<H", data, pos + 27)[0]
        sample_bytes = 0
        body = pos + size
        for s in range(nsamples):
            sample_bytes += struct.unpack_from("<I", data, body + 40 * s)[0]
        sample = data[body + 40 * nsamples:body + 40 * nsamples + sample_bytes]
        instruments.append((name, hash(sample)))
        pos = body + 40 * nsamples + sample_bytes
    return orders, patterns, instruments, channels


def role(name):
    for prefix, r in (("kick", "kick"), ("snare", "snare"), ("clap", "clap"),
                      ("openhat", "openhat"), ("hat", "hat"), ("crash", "crash"),
                      ("pad", "pad"), ("pluck", "arp"), ("lead", "lead"), ("chip", "lead"),
                      ("bell", "lead"), ("bass", "bass"), ("sub", "bass"), ("acid", "bass")):
        if name.startswith(prefix):
            return r
    return "other"


def chord_name(notes):
    pcs = {(n - 1) % 12 for n in notes}
    for root in sorted(pcs, key=lambda pc: min(n for n in notes if (n - 1) % 12 == pc)):
        if (root + 7) % 12 in pcs or len(pcs) < 3:
            if (root + 3) % 12 in pcs:
                return NAMES[root] + "m"
            if (root + 4) % 12 in pcs:
                return NAMES[root]
    for root in sorted(pcs):
        if (root + 3) % 12 in pcs and (root + 7) % 12 in pcs:
            return NAMES[root] + "m"
        if (root + 4) % 12 in pcs and (root + 7) % 12 in pcs:
            return NAMES[root]
    return "/".join(NAMES[pc] for pc in sorted(pcs)) if pcs else "-"


def main():
    orders, patterns, instruments, channels = read_xm(sys.argv[1])
    roles = [role(name) for name, _ in instruments]
    # Per channel: the sounding note and its instrument (held until a key off or a new note).
    sounding = [None] * channels
    last_ins = [0] * channels
    per_order = []
    effects = {}
    kick_times = []
    for o, pat in enumerate(orders):
        info = {"roles": set(), "drums": [[] for _ in range(64)], "chords": [], "arp": 0,
                "crash0": False, "hat_rows": set(), "kick_rows": set(), "leads": set()}
        for r, row in enumerate(patterns[pat]):
            for ch, (note, ins, vol, eff, par) in enumerate(row):
                if ins:
                    last_ins[ch] = ins
                if eff or par:
                    if eff == 8:
                        effects["8 (panning)"] = effects.get("8 (panning)", 0) + 1
                    elif eff < len(EFFECTS):
                        key = EFFECTS[eff]
                        effects[key] = effects.get(key, 0) + 1
                if vol >= 0x60:
                    key = "volume column %X" % (vol >> 4)
                    effects[key] = effects.get(key, 0) + 1
                if note == NOTE_OFF:
                    sounding[ch] = None
                elif note:
                    i = last_ins[ch]
                    rl = roles[i - 1] if 0 < i <= len(roles) else "other"
                    sounding[ch] = (note, rl)
                    info["roles"].add(rl)
                    if rl in ("kick", "snare", "clap"):
                        info["drums"][r].append(rl)
                    if rl == "kick":
                        info["kick_rows"].add(r)
                        kick_times.append((o * 64 + r) * ROW_SECONDS)
                    if rl in ("hat", "openhat"):
                        info["hat_rows"].add(r)
                    if rl == "arp":
                        info["arp"] += 1
                    if rl == "crash" and r == 0:
                        info["crash0"] = True
                    if rl == "lead":
                        info["leads"].add(instruments[i - 1][1])
            if r % 16 == 0:
                info["chords"].append(chord_name([s[0] for s in sounding if s and s[1] == "pad"]))
            for ch, s in enumerate(sounding):
                if s and s[1] == "pad":
                    info["roles"].add("pad")
        per_order.append(info)

    n = len(per_order)
    count = lambda f: sum(1 for i in per_order if f(i))
    print("== arrangement (song-facts.py, from the module's pattern data)")
    print("  orders with a pad sounding:           %2d of %d" % (count(lambda i: "pad" in i["roles"]), n))
    print("  orders with the sixteenth arpeggio:   %2d (20 or more pluck notes; sixteenths are 32)" % count(lambda i: i["arp"] >= 20))
    four = lambda i: all(r in i["kick_rows"] for r in range(0, 64, 8))
    print("  orders with four on the floor:        %2d (a kick on every 8th row)" % count(four))
    print("  orders with sixteenth hats:           %2d (a hat on every 2nd row)" %
          count(lambda i: all(r in i["hat_rows"] for r in range(0, 64, 2))))
    print("  orders a crash opens (row 0):         %2d" % count(lambda i: i["crash0"]))
    leads = [o for o, i in enumerate(per_order) if i["leads"]]
    print("  orders with a lead:                   %2d, first in order %s (%.1f s)" %
          (len(leads), leads[0] if leads else "-", leads[0] * ORDER_SECONDS if leads else 0))
    timbres = set().union(*(i["leads"] for i in per_order))
    print("  lead timbres (distinct samples):      %2d" % len(timbres))

    # Grooves: the kick and snare/clap rows of one bar (32 rows); a groove is a bar pattern
    # that is played in two bars or more (a one-off fill or roll is not one).
    grooves = {}
    for o, i in enumerate(per_order):
        for bar in (0, 32):
            rows = tuple((r - bar, w) for r in range(bar, bar + 32)
                         for w in sorted({"k" if d == "kick" else "s" for d in i["drums"][r]}))
            if rows and any(x[1] == "k" for x in rows):
                grooves.setdefault(rows, []).append("%d.%d" % (o, bar // 32 + 1))
    repeated = {g: bars for g, bars in grooves.items() if len(bars) >= 2}
    print("  drum grooves (kick/snare rows of a bar, played in 2+ bars): %d" % len(repeated))
    for g, bars in sorted(repeated.items(), key=lambda kv: -len(kv[1])):
        kick = ",".join(str(r) for r, w in g if w == "k")
        snare = ",".join(str(r) for r, w in g if w == "s")
        print("    kick %-22s snare/clap %-16s %2d bars, first %s" % (kick, snare or "-", len(bars), bars[0]))

    # Chords on every half bar from the pads; a progression is the chord sequence of a
    # two-order phrase (orders 0-1, 2-3, ...), repeats merged.
    print("== harmony: chords per order (pads, every 16 rows)")
    line = []
    for o, i in enumerate(per_order):
        line.append("%d:%s" % (o, " ".join(i["chords"])))
    for k in range(0, n, 4):
        print("  " + " | ".join(line[k:k + 4]))
    # A progression: the chord sequence of one part of the show (src/show/timeline.cpp),
    # repeats merged and a sequence played twice or more counted once.
    parts = [("intro", 0, 4), ("beat", 4, 8), ("title", 8, 9), ("bluecrash", 9, 11),
             ("mig1", 11, 13), ("mig2", 13, 15), ("breakdown", 15, 18), ("build", 18, 20),
             ("theme", 20, 24), ("rally", 24, 26), ("boat", 26, 28), ("greetings", 28, 32),
             ("break", 32, 33), ("climax", 33, 37), ("cuts", 37, 41), ("outro", 41, 43)]
    progs = {}
    for name, a, b in parts:
        seq = []
        for o in range(a, b):
            for c in per_order[o]["chords"]:
                if c != "-" and (not seq or seq[-1] != c):
                    seq.append(c)
        for k in range(1, len(seq) + 1):  # the shortest period that repeats the sequence
            if all(seq[j] == seq[j % k] for j in range(len(seq))) and len(seq) % k in (0, k // 2, k - 2):
                seq = seq[:k]
                break
        if len(seq) >= 2:
            progs.setdefault(" ".join(seq), []).append(name)
    print("  distinct progressions (a part's chord sequence, 2+ chords, repeats once): %d" % len(progs))
    for p, names in progs.items():
        print("    %-34s %s" % (p, ", ".join(names)))
    fastest = max(sum(1 for a, b in zip(i["chords"], i["chords"][1:]) if a != b and a != "-")
                  for i in per_order)
    print("  most chord changes in one order: %d (one a bar = 1, one every half bar = 3)" % fastest)

    print("== tracker effects (cells; 8 = the channels' panning)")
    for k in sorted(effects):
        print("  %-20s %4d" % (k, effects[k]))

    for arg in sys.argv[2:]:
        band, path = arg.split("=", 1)
        sub = array.array("h")
        with open(path, "rb") as f:
            sub.frombytes(f.read())
        rms = lambda a, b: math.sqrt(sum(x * x for x in sub[a:b]) / max(1, b - a)) + 1e-9
        parts = [("beat", 4, 8), ("bluecrash-mig2", 9, 15), ("theme", 20, 24),
                 ("rally-boat", 24, 28), ("greetings", 28, 32), ("climax", 33, 37),
                 ("cuts", 37, 41)]
        print("== kick vs bass %s: RMS of the 40 ms after each kick against the 200-440 ms" % band)
        print("   after it (before the next hit), median per part")
        for name, a, b in parts:
            diffs = []
            times = [t for t in kick_times if a * ORDER_SECONDS <= t < b * ORDER_SECONDS]
            for k, t in enumerate(times):
                s = int(round(t * 1000))
                nxt = times[k + 1] if k + 1 < len(times) else t + 0.48
                gap_end = min(s + 440, int(round(nxt * 1000)) - 10)
                if gap_end - (s + 200) < 60:
                    continue
                diffs.append(20 * math.log10(rms(s, s + 40) / rms(s + 200, gap_end)))
            diffs.sort()
            if diffs:
                print("  %-15s orders %2d-%2d  kick %5.1f dB above the bass (%d hits)" %
                      (name, a, b - 1, diffs[len(diffs) // 2], len(diffs)))

main()
