#!/usr/bin/env bash
# The show's window on a private X server (Xvfb): its title and icon, its place in window mode
# remembered from one start to the next, and an error shown in a window of the show's own where
# the desktop has no message box (no zenity), closed by a key. Skips (77) without Xvfb, xdotool,
# xprop or xwd.
set -euo pipefail
kablotz=$1
data=$2
. "$(dirname "$0")/xvfb_session.sh"
xvfb_session 1280x1024 xdotool xprop xwd
mkdir -p "$work/nobin"
status=0
fail() {
    echo "FAIL: $*"
    status=1
}

# The show's window once it is mapped; "" when none came up within 30 s (a busy machine).
window_of() {
    local id=""
    for _ in $(seq 300); do
        id=$(xdotool search --onlyvisible --name '^Kablotz$' 2> /dev/null | head -n 1 || true)
        [ -n "$id" ] && break
        sleep 0.1
    done
    echo "$id"
}
# Presses a key in the window as a user would: the window focused, the key from the keyboard.
press() {
    xdotool windowfocus --sync "$1" 2> /dev/null || true
    xdotool key "$2"
}
# Waits up to 30 s for the show to end; its exit code in $code.
ended() {
    code="still running"
    for _ in $(seq 300); do
        if ! kill -0 "$show" 2> /dev/null; then
            code=0
            wait "$show" || code=$?
            show=""
            return
        fi
        sleep 0.1
    done
}

# 1. Title and icon; the window moved and resized, then closed with Escape.
"$kablotz" --run --windowed --no-sound --data-dir "$data" > "$work/run1.log" 2>&1 &
show=$!
win=$(window_of)
if [ -z "$win" ]; then
    fail "no window titled Kablotz came up"
    cat "$work/run1.log"
    exit 1
fi
title=$(xprop -id "$win" _NET_WM_NAME)
[ "$title" = '_NET_WM_NAME(UTF8_STRING) = "Kablotz"' ] || fail "window title: $title"
icon=$(xprop -id "$win" -f _NET_WM_ICON 32c '=$0,$1\n' _NET_WM_ICON)
[ "$icon" = "_NET_WM_ICON(CARDINAL)=256,256" ] || fail "window icon: $icon"
xdotool windowsize --sync "$win" 700 450
xdotool windowmove --sync "$win" 37 41
sleep 0.5
press "$win" Escape
ended
[ "$code" = 0 ] || fail "first run ended with $code"
settings="$XDG_CONFIG_HOME/kablotz/settings.ini"
grep -q '^\[window\]' "$settings" 2> /dev/null || fail "no window place in $settings"

# 2. The next start opens where the last one was.
"$kablotz" --run --windowed --no-sound --data-dir "$data" > "$work/run2.log" 2>&1 &
show=$!
win=$(window_of)
[ -n "$win" ] || fail "no window on the second start"
if [ -n "$win" ]; then
    sleep 0.5
    geometry=$(xdotool getwindowgeometry "$win" | tr -s ' ' | tr '\n' ' ')
    case "$geometry" in
        *"Position: 37,41 "*"Geometry: 700x450"*) ;;
        *) fail "second start's window: $geometry (expected 37,41 700x450)" ;;
    esac
    press "$win" Escape
fi
ended
[ "$code" = 0 ] || fail "second run ended with $code"

# 3. No data: without zenity on the PATH the error comes up in a window of the show's own,
# readable, and a key closes it; the show exits with 1.
mkdir -p "$work/empty/data"
PATH="$work/nobin" "$kablotz" --run --windowed --no-sound --data-dir "$work/empty" \
    > "$work/run3.log" 2>&1 &
show=$!
win=$(window_of)
if [ -z "$win" ]; then
    fail "no window with the error"
else
    sleep 1
    if ! xwd -silent -id "$win" > "$work/error.xwd" 2> /dev/null; then
        fail "the error window went away"
    else
        # Light pixels (the message and the Quit button) on the dark panel: the picture's
        # bytes are not all dark.
        light=$(tail -c 400000 "$work/error.xwd" | od -An -v -tu1 | tr -s ' ' '\n' |
            awk '$1 > 200' | wc -l)
        [ "$light" -gt 1000 ] || fail "the error window looks empty ($light light bytes)"
    fi
    if kill -0 "$show" 2> /dev/null; then
        press "$win" Return
    else
        fail "the show did not wait on its error"
    fi
fi
ended
[ "$code" = 1 ] || fail "the run without data ended with $code, not 1"
grep -q "loading.tga" "$work/run3.log" || fail "no line about the missing data on stderr"

[ "$status" = 0 ] && echo "window: title, icon, place and the error window as expected"
exit "$status"
