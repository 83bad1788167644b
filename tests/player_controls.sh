#!/usr/bin/env bash
# The viewer's keys in the real-time window, under a virtual X server driven by xdotool: Space
# pauses (two screenshots a second apart are identical, the music time is held), H while paused
# lays the list of keys over the held picture and takes it away again, F12 writes the picture
# (without the overlay) as a PNG into the pictures folder and says where, Space again plays on
# (the pictures change), Right seeks 5 s on, minus lowers the volume, which the settings file
# keeps; --from starts the window at a time and --to ends it there as a normal
# end. Skipped (exit 77) without Xvfb, xdotool or xwd.
set -euo pipefail
kablotz=$1
data=$2
. "$(dirname "$0")/xvfb_session.sh"
xvfb_session 800x600 xdotool xwd
export XDG_PICTURES_DIR="$work/pictures"

fail() {
    echo "FAIL: $*"
    echo "--- the show's output:"
    cat "$work/show.log"
    exit 1
}
# Waits up to $2 seconds (default 10) for a line matching $1 in the show's output.
wait_for() {
    local tries=$((${2:-10} * 20))
    for _ in $(seq "$tries"); do
        grep -Eq "$1" "$work/show.log" && return 0
        sleep 0.05
    done
    fail "no line matching \"$1\""
}
# The music time of the last line matching $1 ("... at 23.450 seconds ...").
seconds_of() {
    grep -E "$1" "$work/show.log" | tail -1 | sed -E 's/.* ([0-9]+\.[0-9]+) seconds.*/\1/'
}
shot() {
    xwd -root -silent > "$work/$1.xwd"
}
key() {
    xdotool key --window "$window" "$1"
}

"$kablotz" --windowed --run --no-sound --verbose --data-dir "$data" --from 20 \
    > "$work/show.log" 2>&1 &
show=$!
wait_for '^Starting Saabcrash tiled-part' 20
window=$(xdotool search --sync --name '^Kablotz' | head -1)
sleep 0.5

key space
wait_for '^Paused at'
paused=$(seconds_of '^Paused at')
sleep 0.2
shot held1
sleep 1
shot held2
cmp -s "$work/held1.xwd" "$work/held2.xwd" || fail "the picture changed while paused"

# The overlay: the list of keys comes over the held picture and goes again.
key h
sleep 0.3
shot help
cmp -s "$work/held2.xwd" "$work/help.xwd" && fail "H showed no list of keys"
key h
sleep 0.3
shot nohelp
cmp -s "$work/held2.xwd" "$work/nohelp.xwd" || fail "the list of keys stayed after a second H"

# F12: a PNG of the picture at the window's whole-pixel scale, its path said.
key F12
wait_for 'screenshot saved to '
picture=$(grep -E 'screenshot saved to ' "$work/show.log" | tail -1 | sed -E 's/.*saved to //')
case "$picture" in
"$XDG_PICTURES_DIR"/Kablotz/*.png) ;;
*) fail "the screenshot went to $picture" ;;
esac
python3 - "$picture" << 'PY' || fail "$picture is not a PNG of the picture at a whole scale"
import struct, sys
head = open(sys.argv[1], "rb").read(24)
width, height = struct.unpack(">II", head[16:24])
assert head[:8] == b"\x89PNG\r\n\x1a\n" and width % 320 == 0 and width * 200 == height * 320, (width, height)
PY

key space
wait_for '^Playing on at'
resumed=$(seconds_of '^Playing on at')
[ "$paused" = "$resumed" ] || fail "paused at $paused s, played on at $resumed s"
sleep 0.3
shot playing1
sleep 0.5
shot playing2
if cmp -s "$work/playing1.xwd" "$work/playing2.xwd"; then
    fail "the picture stands still after Space"
fi

key Right
wait_for '^Seek done'
sought=$(seconds_of '^Seeking to')
# Played on for a second or so since $resumed; Right adds 5 s to the time on screen.
awk -v a="$resumed" -v b="$sought" 'BEGIN { exit !(b - a >= 5.0 && b - a < 5.0 + 4.0) }' ||
    fail "Right from about $resumed s went to $sought s"
echo "Seek: $(grep -E '^Seek done' "$work/show.log" | tail -1)"

# One step down, remembered in the settings file when the show ends.
key minus
sleep 0.3
key Escape
wait "$show" || fail "Escape: exit code $?"
show=""
grep -qx 'volume = 90' "$XDG_CONFIG_HOME/kablotz/settings.ini" ||
    fail "the volume is not remembered: $(cat "$XDG_CONFIG_HOME/kablotz/settings.ini" 2>&1)"

# --from and --to: the window plays the second and ends by itself.
start=$(date +%s.%N)
"$kablotz" --windowed --run --no-sound --verbose --data-dir "$data" --from 1:10 --to 71 \
    > "$work/show.log" 2>&1 || fail "--from 1:10 --to 71: exit code $?"
grep -q '^An exception occurred' "$work/show.log" && fail "--to did not end as a normal end"
grep -q '^Starting Tunnel & Blobs-part' "$work/show.log" || fail "--from 1:10 is not in Tunnel & Blobs"
awk -v a="$start" -v b="$(date +%s.%N)" 'BEGIN { exit !(b - a < 10) }' ||
    fail "--from 1:10 --to 71 took more than 10 s"
echo "PASS"
