#!/usr/bin/env bash
# anmtool on frames of the show's clip size and of another size: both encode, only the other
# size gets the warning; the clip decodes back to as many frames of that size.
set -euo pipefail
anmtool=$1
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
status=0
fail() {
    echo "FAIL: $*"
    status=1
}
for size in 160x100 64x32; do
    convert -size "$size" gradient:navy-orange "$work/a-$size.png"
    convert -size "$size" gradient:orange-navy "$work/b-$size.png"
    if ! "$anmtool" encode "$work/a-$size.png" "$work/b-$size.png" -o "$work/$size.anm" \
        > /dev/null 2> "$work/err-$size.txt"; then
        fail "encode $size: $(cat "$work/err-$size.txt")"
        continue
    fi
    "$anmtool" decode "$work/$size.anm" "$work/out-$size" > /dev/null
    frames=$(ls "$work/out-$size" | wc -l)
    [ "$frames" -eq 2 ] || fail "$size: $frames frames decoded"
    got=$(identify -format '%wx%h' "$work/out-$size/frame0000.png")
    [ "$got" = "$size" ] || fail "$size: decoded at $got"
done
[ ! -s "$work/err-160x100.txt" ] || fail "160x100 warned: $(cat "$work/err-160x100.txt")"
grep -q "warning: .*64x32; the show plays its clips at 160x100" "$work/err-64x32.txt" ||
    fail "64x32 without the warning: $(cat "$work/err-64x32.txt")"
[ $status -eq 0 ] && echo "anmtool: a clip of another size than 160x100 is encoded with a warning"
exit $status
