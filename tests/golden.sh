#!/usr/bin/env bash
# Golden regression: the --bench hash of the whole show at 10 frames/s, and one picture per
# part, compared against tests/golden/. After an intended change of the pictures, refresh
# them with scripts/refresh-golden and commit the result.
set -euo pipefail
kablotz=$1
data=$2
golden=$(cd "$(dirname "$0")" && pwd)/golden
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

"$kablotz" --bench --fps 10 --data-dir "$data" --snapshot "$work/snap" > "$work/bench1.txt"
"$kablotz" --bench --fps 10 --data-dir "$data" > "$work/bench2.txt"
hash1=$(sed -n 's/^hash: //p' "$work/bench1.txt")
hash2=$(sed -n 's/^hash: //p' "$work/bench2.txt")
expected=$(cat "$golden/bench-fps10.hash")
status=0
if [ "$hash1" != "$hash2" ]; then
    echo "FAIL: two runs gave different hashes: $hash1 $hash2"
    status=1
fi
if [ "$hash1" != "$expected" ]; then
    echo "FAIL: hash $hash1, expected $expected"
    status=1
fi
# Pixels are compared, not PNG bytes (an encoder's choices are not the picture). Every part's
# snapshot needs its reference, and every reference its snapshot.
for snap in "$work"/snap/*.png; do
    name=$(basename "$snap")
    if [ ! -f "$golden/$name" ]; then
        echo "FAIL: $name has no reference in tests/golden/"
        status=1
        continue
    fi
    differing=$(compare -metric AE "$golden/$name" "$snap" null: 2>&1) || true
    if [ "$differing" != "0" ]; then
        echo "FAIL: $name differs from the reference ($differing pixels)"
        status=1
    fi
done
for ref in "$golden"/[0-9][0-9]-*.png; do
    name=$(basename "$ref")
    if [ ! -f "$work/snap/$name" ]; then
        echo "FAIL: no snapshot was made for the reference $name"
        status=1
    fi
done
[ $status -eq 0 ] && echo "golden: hash $hash1 and $(ls "$golden"/[0-9][0-9]-*.png | wc -l) pictures match"
exit $status
