#!/usr/bin/env bash
# What a capture leaves when it is stopped, fails or meets another capture: the earlier capture
# stays whole until a new one is complete, a signal at any step ends the run with 128 + the
# signal, two captures to one target never both write it, and a module that cannot carry the
# show leaves no frames. Also: a settings.ini that is a FIFO does not hang the windowed show.
# Small captures throughout (the first 8 s of music, a few frames at 10 frames/s).
set -euo pipefail
kablotz=$1
data=$2
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
status=0
fail() {
    echo "FAIL: $*"
    status=1
}
tiny=(--to 8s --fps 10 --scale 1 --data-dir "$data")

# run CMD...: runs it with stderr in $work/said.txt and sets $code.
run() {
    set +e
    "$@" 2> "$work/said.txt"
    code=$?
    set -e
}
# finish PID: waits for it and sets $code.
finish() {
    set +e
    wait "$1"
    code=$?
    set -e
}
# await FILE-GLOB: until something matches (at most 10 s).
await() {
    for _ in $(seq 200); do
        compgen -G "$1" > /dev/null && return 0
        sleep 0.05
    done
    return 1
}
# only DIR NAME...: DIR holds exactly these entries (hidden ones included).
only() {
    local dir=$1
    shift
    local want have
    want=$(printf '%s\n' "$@" | sort)
    have=$(ls -A "$dir" | sort)
    [ "$want" = "$have" ] || fail "$dir holds: $(echo $have) (expected: $*)"
}
fingerprint() { (cd "$1" && ls && cat ./*) | md5sum; }

# The earlier capture: 3 frames.
"$kablotz" --capture "$work/cap/out" --frames 3 "${tiny[@]}" 2> /dev/null
earlier=$(fingerprint "$work/cap/out")
[ "$(ls "$work/cap/out" | grep -c png)" -eq 3 ] || fail "earlier capture: $(ls "$work/cap/out")"

# A signal half way through a new directory capture: the earlier one stays whole.
for signal in TERM INT; do
    "$kablotz" --capture "$work/cap/out" "${tiny[@]}" 2> /dev/null &
    pid=$!
    await "$work/cap/.out.partial-*/frame000005.png" || fail "SIG$signal: no staging directory"
    kill -s $signal $pid
    finish $pid
    expected=$([ $signal = TERM ] && echo 143 || echo 130)
    [ $code -eq "$expected" ] || fail "SIG$signal during rendering: exit $code"
    [ "$(fingerprint "$work/cap/out")" = "$earlier" ] || fail "SIG$signal: the earlier capture changed"
    only "$work/cap" out
done

# A full disk (here: a file size limit) half way: the capture fails, the earlier one stays.
run bash -c "trap '' XFSZ; ulimit -f 100; exec \"$kablotz\" --capture \"$work/cap/out\" \
    ${tiny[*]}"
[ $code -eq 1 ] || fail "full disk: exit $code: $(cat "$work/said.txt")"
grep -q "capture to $work/cap/out failed" "$work/said.txt" || fail "full disk: $(cat "$work/said.txt")"
[ "$(fingerprint "$work/cap/out")" = "$earlier" ] || fail "full disk: the earlier capture changed"
only "$work/cap" out

# A signal while ffmpeg takes the frames, finishes encoding or muxes (a stand-in ffmpeg that
# hangs at that step): 143 or 130, the earlier video untouched, nothing left beside it.
mkdir -p "$work/video"
fake_ffmpeg=$(cd "$(dirname "$0")/fake-ffmpeg" && pwd)
echo "an earlier video" > "$work/video/show.mp4"
for step in read encode mux; do
    for signal in TERM INT; do
        rm -f "$work/hanging"
        PATH="$fake_ffmpeg:$PATH" FAKE_FFMPEG_HANG=$step FAKE_FFMPEG_MARK="$work/hanging" \
            "$kablotz" --capture "$work/video/show.mp4" --frames 3 "${tiny[@]}" 2> /dev/null &
        pid=$!
        await "$work/hanging" || fail "$step: ffmpeg never got there"
        kill -s $signal $pid
        finish $pid
        expected=$([ $signal = TERM ] && echo 143 || echo 130)
        [ $code -eq "$expected" ] || fail "SIG$signal at $step: exit $code"
        [ "$(cat "$work/video/show.mp4")" = "an earlier video" ] ||
            fail "SIG$signal at $step: the earlier video changed"
        only "$work/video" show.mp4
    done
done

# Two captures into one directory at once, many times: one may be refused ("being written by
# another process"), never both write; the target holds one whole capture and nothing is
# left beside it.
for round in $(seq 20); do
    "$kablotz" --capture "$work/race/out" --frames 3 "${tiny[@]}" 2> "$work/a.txt" &
    a=$!
    "$kablotz" --capture "$work/race/out" --frames 3 "${tiny[@]}" 2> "$work/b.txt" &
    b=$!
    finish $a
    codeA=$code
    finish $b
    codeB=$code
    [ $codeA -eq 0 ] || [ $codeB -eq 0 ] || fail "round $round: neither capture succeeded"
    for who in a b; do
        c=$([ $who = a ] && echo $codeA || echo $codeB)
        [ "$c" -eq 0 ] || grep -q "being written by another process" "$work/$who.txt" ||
            fail "round $round: capture $who: exit $c: $(cat "$work/$who.txt")"
    done
    [ "$(ls "$work/race/out" | grep -c png)" -eq 3 ] || fail "round $round: $(ls "$work/race/out")"
    only "$work/race" out
done
# The second starts while the first is known to run: refused at once.
"$kablotz" --capture "$work/race/out" "${tiny[@]}" 2> /dev/null &
first=$!
await "$work/race/.out.partial-*/frame000002.png" || fail "overlap: no staging directory"
run "$kablotz" --capture "$work/race/out" --frames 3 "${tiny[@]}"
[ $code -eq 1 ] && grep -q "being written by another process ($first)" "$work/said.txt" ||
    fail "overlap: exit $code: $(cat "$work/said.txt")"
kill -TERM $first
finish $first
only "$work/race" out

# Damaged modules are refused at load with the file and the cause; the capture leaves no
# frames and the earlier capture stays.
mkdir -p "$work/broken"
cp -r "$data/data" "$work/broken/"
module="$work/broken/data/kablotz.xm"
cp "$module" "$work/whole.xm"
python3 - "$work/whole.xm" "$work/cut.xm" "$work/version.xm" << 'EOF'
import struct, sys
d = open(sys.argv[1], 'rb').read()
at = 60 + struct.unpack_from('<I', d, 60)[0]
for _ in range(struct.unpack_from('<H', d, 70)[0]):  # the patterns
    at += struct.unpack_from('<I', d, at)[0] + struct.unpack_from('<H', d, at + 7)[0]
open(sys.argv[2], 'wb').write(d[:at])  # cut after the patterns
v = bytearray(d)
v[58] = 2  # version 1.04 read as 1.02
open(sys.argv[3], 'wb').write(v)
EOF
for damage in "cut:cut short: it ends at byte" "version:plays 2.6 s before it ends or jumps back"; do
    cp "$work/${damage%%:*}.xm" "$module"
    run "$kablotz" --capture "$work/cap/out" --part credits --fps 10 --scale 1 \
        --data-dir "$work/broken"
    [ $code -eq 1 ] || fail "${damage%%:*} module: exit $code"
    grep -q "error loading Kablotz.xm: $module: ${damage#*:}" "$work/said.txt" ||
        fail "${damage%%:*} module: $(cat "$work/said.txt")"
    [ "$(fingerprint "$work/cap/out")" = "$earlier" ] || fail "${damage%%:*}: the earlier capture changed"
    only "$work/cap" out
done

# A FIFO as settings.ini: the windowed show says so and goes on (here to the missing data).
mkdir -p "$work/config/kablotz" "$work/empty"
mkfifo "$work/config/kablotz/settings.ini"
run env DISPLAY=:0 SDL_VIDEODRIVER=dummy XDG_CONFIG_HOME="$work/config" timeout 10 \
    "$kablotz" --run --no-sound --data-dir "$work/empty"
[ $code -eq 1 ] || fail "settings FIFO: exit $code"
grep -q "ignoring the saved settings: $work/config/kablotz/settings.ini is not a regular file" \
    "$work/said.txt" || fail "settings FIFO: $(cat "$work/said.txt")"

[ $status -eq 0 ] && echo "capture safety: signals, full disk, races and damaged modules leave the earlier capture"
exit $status
