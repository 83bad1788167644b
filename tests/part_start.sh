#!/usr/bin/env bash
# Starting at a part: with --part N the snapshot of every part from N on (half an order into
# it) equals the full run's, at 25 frames/s where every part starts on a frame. And
# --frames K with --part renders K frames of that part only.
set -euo pipefail
kablotz=$1
data=$2
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

"$kablotz" --bench --fps 25 --data-dir "$data" --snapshot "$work/full" > /dev/null
status=0
for part in 2 8 9 12 14 19; do
    "$kablotz" --bench --fps 25 --data-dir "$data" --part "$part" --snapshot "$work/$part" \
        > /dev/null
    shown=$(ls "$work/$part" | wc -l)
    if [ "$shown" -ne $((20 - part)) ]; then
        echo "FAIL: --part $part shows $shown parts"
        status=1
    fi
    for picture in "$work/$part"/*.png; do
        name=$(basename "$picture")
        if ! cmp -s "$picture" "$work/full/$name"; then
            echo "FAIL: --part $part: $name differs from the full run's"
            status=1
        fi
    done
done

"$kablotz" --bench --data-dir "$data" --part greetings --frames 600 > "$work/bench.txt"
if ! grep -Eq '^Greetings +600 ' "$work/bench.txt" ||
    [ "$(grep -Ec '^[A-Z0-9][^:]* +[0-9]+ +[0-9.]+$' "$work/bench.txt")" -ne 1 ]; then
    echo "FAIL: --part greetings --frames 600 printed:"
    cat "$work/bench.txt"
    status=1
fi
# From a time in the middle of Tunnel & Blobs: no snapshot of that part, the later ones equal
# the full run's.
"$kablotz" --bench --fps 25 --data-dir "$data" --from 75 --snapshot "$work/t75" > /dev/null
shown=$(ls "$work/t75" | wc -l)
if [ "$shown" -ne 11 ] || [ -e "$work/t75/08-tunnel-blobs.png" ]; then
    echo "FAIL: --from 75 shows the snapshots $(ls "$work/t75" | tr '\n' ' ')"
    status=1
fi
for picture in "$work/t75"/*.png; do
    if ! cmp -s "$picture" "$work/full/$(basename "$picture")"; then
        echo "FAIL: --from 75: $(basename "$picture") differs from the full run's"
        status=1
    fi
done

# --from/--to: a part on its own has the full run's count of frames, ten seconds 600 frames.
"$kablotz" --bench --data-dir "$data" > "$work/all.txt"
whole=$(awk '$1 == "Greetings" { print $2 }' "$work/all.txt")
"$kablotz" --bench --data-dir "$data" --from greetings --to greetings > "$work/range.txt"
if ! grep -Eq "^Greetings +$whole " "$work/range.txt"; then
    echo "FAIL: --from greetings --to greetings is not the full run's $whole frames:"
    cat "$work/range.txt"
    status=1
fi
"$kablotz" --bench --data-dir "$data" --from 60 --to 70 > "$work/ten.txt"
shown=$(awk '/^total:/ { exit } NR > 2 { n += $(NF - 1) } END { print n }' "$work/ten.txt")
if [ "$shown" != 600 ]; then
    echo "FAIL: --from 60 --to 70 at 60 frames/s shows $shown frames, not 600"
    cat "$work/ten.txt"
    status=1
fi
[ $status -eq 0 ] && echo "part start: every part's snapshot matches the full run's"
exit $status
