#!/usr/bin/env bash
# --capture into a directory at 5 frames/s: PNG frames of the picture's size, a WAV as long
# as the frames, and the length of the whole show.
set -euo pipefail
kablotz=$1
data=$2
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
"$kablotz" --capture "$work/out" --fps 5 --scale 1 --data-dir "$data" 2> "$work/log.txt"
frames=$(ls "$work/out"/frame*.png | wc -l)
size=$(identify -format '%wx%h' "$work/out/frame000000.png")
seconds=$(soxi -D "$work/out/audio.wav")
expected=$(awk -v f="$frames" 'BEGIN { print f / 5 }')
echo "capture: $frames frames of $size, audio $seconds s"
[ "$size" = "320x200" ] || { echo "FAIL: frame size $size"; exit 1; }
awk -v a="$seconds" -v b="$expected" 'BEGIN { d = a - b; if (d < 0) d = -d; exit !(d < 0.2) }' ||
    { echo "FAIL: audio $seconds s for $expected s of frames"; exit 1; }
# The show lasts 41 orders, the credits' 7.68 s and the loading fade.
awk -v a="$expected" 'BEGIN { exit !(a > 41 * 3.84 + 7 && a < 44 * 3.84) }' ||
    { echo "FAIL: show length $expected s"; exit 1; }
