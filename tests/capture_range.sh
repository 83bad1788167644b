#!/usr/bin/env bash
# A capture cut to a range of the music with --from and --to: its frames are the full
# capture's at the same music times and its sound is the full capture's audio.wav at the same
# samples, with no loading picture or fade in front; and `--capture x.mp4 --from 60 --to 70`
# is a video of 10 s. The directory captures run at 5 frames/s, 8820 samples a frame.
set -euo pipefail
kablotz=$1
data=$2
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
small=(--fps 5 --scale 1 --data-dir "$data")

"$kablotz" --capture "$work/full" "${small[@]}" 2> /dev/null
"$kablotz" --capture "$work/start" --to 4s "${small[@]}" 2> /dev/null
"$kablotz" --capture "$work/ten" --from 60 --to 70 "${small[@]}" 2> /dev/null
"$kablotz" --capture "$work/part" --from greetings --to greetings "${small[@]}" 2> /dev/null
"$kablotz" --capture "$work/end" --from 2:40.1 "${small[@]}" 2> /dev/null

status=0
python3 - "$work" << 'EOF' || status=1
import hashlib, math, os, sys, wave

work = sys.argv[1]
FPS = 5
ORDER = 3.8399999141693115  # the show's order, 3.84 s as a float

def frames(name):
    d = os.path.join(work, name)
    files = sorted(f for f in os.listdir(d) if f.startswith("frame"))
    return [hashlib.md5(open(os.path.join(d, f), "rb").read()).digest() for f in files]

def audio(name):
    with wave.open(os.path.join(work, name, "audio.wav")) as w:
        assert w.getframerate() == 44100 and w.getnchannels() == 2 and w.getsampwidth() == 2
        return w.readframes(w.getnframes())

def grid(seconds):  # the first frame at or after a music time
    return math.ceil(seconds * FPS - 1e-6)

full, fullSound = frames("full"), audio("full")
failures = []
# --to alone starts at the music's start: the full capture's frames after its loading
# picture and fade, found once here (one place only) and used for every range below.
start = frames("start")
if len(start) != 20:
    failures.append(f"--to 4s: {len(start)} frames, not 20")
found = [d for d in range(0, 60) if full[d:d + len(start)] == start]
if len(found) != 1 or found[0] < 2:
    sys.exit(f"FAIL: --to 4s: its frames are the full capture's at {found}")
loading = found[0]

ranges = [  # capture, its first frame on the music's grid, its frames (None: to the end)
    ("start", 0, 20),
    ("ten", grid(60), 50),
    ("part", grid(28 * ORDER), grid(32 * ORDER) - grid(28 * ORDER)),  # orders 28-31
    ("end", grid(160.1), None),
]
for name, first, count in ranges:
    got, sound = frames(name), audio(name)
    at = loading + first
    if count is None:
        count = len(full) - at
    if len(got) != count:
        failures.append(f"{name}: {len(got)} frames, not {count}")
    bad = [k for k in range(min(len(got), count)) if got[k] != full[at + k]]
    if bad:
        failures.append(f"{name}: frames {bad[:5]} differ from the full capture's")
    # The same samples as the full capture, from the range's first frame on.
    begin = at * 8820 * 4
    if len(sound) != count * 8820 * 4:
        failures.append(f"{name}: {len(sound) // 4} samples for {count} frames")
    if sound != fullSound[begin:begin + len(sound)]:
        failures.append(f"{name}: the sound differs from the full capture's")
    peak = max((abs(int.from_bytes(sound[i:i + 2], "little", signed=True))
                for i in range(0, len(sound), 2 * 101)), default=0)
    if peak < 1000:
        failures.append(f"{name}: silent")
for failure in failures:
    print("FAIL:", failure)
sys.exit(1 if failures else 0)
EOF

# The video: 600 frames, 10 s of pictures and of sound. The pictures go through a Matroska
# file first, whose times are whole milliseconds: at 60 frames/s the last one ends at 9.999 s.
if command -v ffprobe > /dev/null; then
    "$kablotz" --capture "$work/x.mp4" --from 60 --to 70 --data-dir "$data" 2> /dev/null
    probe() {
        ffprobe -v error -select_streams "$1" -show_entries "stream=$2" -of csv=p=0 "$work/x.mp4"
    }
    [ "$(probe v:0 nb_frames)" = 600 ] || { echo "FAIL: video frames $(probe v:0 nb_frames)"; status=1; }
    for stream in v:0 a:0; do
        seconds=$(probe "$stream" duration)
        awk -v s="$seconds" 'BEGIN { exit !(s >= 9.998 && s <= 10.002) }' ||
            { echo "FAIL: $stream lasts $seconds s"; status=1; }
    done
else
    echo "capture range: no ffmpeg, the video skipped"
fi

[ $status -eq 0 ] && echo "capture range: the full capture's frames and samples; a 10 s video"
exit $status
