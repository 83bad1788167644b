#!/usr/bin/env bash
# --bench --snapshot into a directory that cannot be written: one message, exit 1.
set -uo pipefail
kablotz=$1
data=$2
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
touch "$work/file"  # a directory below a plain file can never be created
"$kablotz" --bench --fps 10 --data-dir "$data" --snapshot "$work/file/snaps" \
    > "$work/out.txt" 2> "$work/err.txt"
status=$?
lines=$(grep -c "cannot write" "$work/err.txt")
if [ $status -ne 1 ] || [ "$lines" -ne 1 ]; then
    echo "FAIL: exit $status with $lines \"cannot write\" lines:"
    cat "$work/err.txt"
    exit 1
fi
echo "snapshot: an unwritable directory ends the run with exit 1 and one message"
