#!/usr/bin/env bash
# "Soften flashes" on the whole show at 60 frames/s: without it --bench counts full-screen
# flashes, with it none, over the same frames, and the softened frames differ from the plain
# ones. Then the stretch with the most flashes on its own, started by time.
set -euo pipefail
kablotz=$1
data=$2
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

field() { sed -n "s/^$1: \([0-9a-f]*\).*/\1/p" "$2"; }
frames() { sed -n 's/^total: \([0-9]*\) frames.*/\1/p' "$1"; }

status=0
check() {  # what, plain output, softened output
    local plain soft
    plain=$(field flashes "$2")
    soft=$(field flashes "$3")
    echo "$1: $plain flashes, softened $soft"
    if [ -z "$plain" ] || [ "$plain" -lt 1 ]; then
        echo "FAIL: $1: no flashes counted without softening"
        status=1
    fi
    if [ "$soft" != 0 ]; then
        echo "FAIL: $1: $soft flashes with --soft-flashes"
        status=1
    fi
    if [ "$(frames "$2")" != "$(frames "$3")" ]; then
        echo "FAIL: $1: $(frames "$2") frames plain, $(frames "$3") softened"
        status=1
    fi
    if [ "$(field hash "$2")" = "$(field hash "$3")" ]; then
        echo "FAIL: $1: --soft-flashes changed no frame"
        status=1
    fi
}

"$kablotz" --bench --data-dir "$data" > "$work/plain.txt"
"$kablotz" --bench --data-dir "$data" --soft-flashes > "$work/soft.txt"
check "whole show" "$work/plain.txt" "$work/soft.txt"

"$kablotz" --bench --data-dir "$data" --from 46 --to 60 > "$work/plain-46.txt"
"$kablotz" --bench --data-dir "$data" --from 46 --to 60 --soft-flashes > "$work/soft-46.txt"
check "46 to 60 s" "$work/plain-46.txt" "$work/soft-46.txt"
exit $status
