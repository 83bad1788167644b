#!/usr/bin/env bash
# Video captures of one part: --size centres the picture at an integer scale on black; a
# capture that is interrupted or whose show fails leaves an existing video untouched and no
# temporaries; away from a terminal the progress is one summary line.
set -euo pipefail
kablotz=$1
data=$2
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
command -v ffprobe > /dev/null || { echo "capture video: no ffmpeg, skipped"; exit 0; }
status=0
fail() {
    echo "FAIL: $*"
    status=1
}

# 640x480: the 320x200 picture twice, 640x400 at (0, 40).
"$kablotz" --capture "$work/credits.webm" --size 640x480 --part credits --fps 10 --crf 40 \
    --data-dir "$data" 2> "$work/log.txt"
size=$(ffprobe -v error -select_streams v:0 -show_entries stream=width,height -of csv=p=0 \
    "$work/credits.webm")
[ "$size" = "640,480" ] || fail "size $size"
[ "$(grep -c . "$work/log.txt")" -eq 2 ] || fail "log: $(cat "$work/log.txt")"
ffmpeg -v error -ss 3 -i "$work/credits.webm" -frames:v 1 "$work/frame.png"
bars=$(convert "$work/frame.png" \( +clone -crop 640x36+0+0 \) \( -clone 0 -crop 640x36+0+444 \) \
    -delete 0 -append -format '%[fx:maxima]' info:)
awk -v m="$bars" 'BEGIN { exit !(m < 0.1) }' || fail "bars are not black ($bars)"

# Interrupted: SIGTERM half way.
echo "an earlier video" > "$work/show.mp4"
"$kablotz" --capture "$work/show.mp4" --part 14 --fps 25 --data-dir "$data" 2> /dev/null &
pid=$!
sleep 3
kill -TERM $pid
set +e
wait $pid
code=$?
set -e
[ $code -eq 143 ] || fail "SIGTERM: exit $code"
[ "$(cat "$work/show.mp4")" = "an earlier video" ] || fail "SIGTERM: the earlier video changed"
[ -z "$(ls -A "$work" | grep show.mp4.)" ] || fail "SIGTERM left $(ls -A "$work")"
[ -z "$(ls -A "$work" | grep partial)" ] || fail "SIGTERM left $(ls -A "$work")"

# The show fails: a data folder without the greetings.
mkdir -p "$work/broken"
cp -r "$data/data" "$work/broken/"
rm "$work/broken/data/greet01.tga"
set +e
"$kablotz" --capture "$work/show.mp4" --part 12 --fps 25 --data-dir "$work/broken" 2> /dev/null
code=$?
set -e
[ $code -ne 0 ] || fail "a failed show exits 0"
[ "$(cat "$work/show.mp4")" = "an earlier video" ] || fail "failed show: the earlier video changed"
[ -z "$(ls -A "$work" | grep -E 'show.mp4.|partial')" ] || fail "failed show left $(ls -A "$work")"

# Unknown extension.
set +e
"$kablotz" --capture "$work/show.xyz" --data-dir "$data" 2> "$work/said.txt"
code=$?
set -e
[ $code -ne 0 ] && grep -q extension "$work/said.txt" || fail "show.xyz: $code $(cat "$work/said.txt")"

[ $status -eq 0 ] && echo "capture video: $size, interrupted and failed captures leave the target"
exit $status
