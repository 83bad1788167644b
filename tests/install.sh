#!/usr/bin/env bash
# The installed layout: installed into a fresh prefix, the show started from elsewhere finds
# its data in PREFIX/share/kablotz and gives the golden hash; the desktop entry validates and
# every man page renders. And the data directory's errors.
set -euo pipefail
build=$1
golden=$(cd "$(dirname "$0")" && pwd)/golden
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

cmake --install "$build" --prefix "$work/prefix" > /dev/null
status=0
fail() {
    echo "FAIL: $*"
    status=1
}

mkdir "$work/elsewhere"
hash=$(cd "$work/elsewhere" && env -u KABLOTZ_DATA_DIR "$work/prefix/bin/kablotz" --bench --fps 10 |
    sed -n 's/^hash: //p')
[ "$hash" = "$(cat "$golden/bench-fps10.hash")" ] || fail "installed show: hash $hash"
[ -z "$(ls -A "$work/elsewhere")" ] || fail "the show wrote into the current directory"
for tool in kistel anmtool; do
    "$work/prefix/bin/$tool" --help > /dev/null || fail "$tool --help"
done
if command -v desktop-file-validate > /dev/null; then
    desktop-file-validate "$work/prefix/share/applications/kablotz.desktop" ||
        fail "desktop entry"
fi
if command -v appstreamcli > /dev/null; then
    appstreamcli validate --no-net "$work/prefix/share/metainfo/invalid.quorvex.kablotz.metainfo.xml" \
        > "$work/appstream.txt" 2>&1 || fail "AppStream metainfo: $(cat "$work/appstream.txt")"
fi
[ ! -e "$work/prefix/share/kablotz/data" ] || fail "the loose data/ copies were installed"
[ -s "$work/prefix/share/icons/hicolor/256x256/apps/kablotz.png" ] || fail "no icon"
for page in kablotz kistel anmtool; do
    out=$(MANWIDTH=80 man -l "$work/prefix/share/man/man1/$page.1.gz" 2>&1) || fail "man $page: $out"
    [[ "$out" == *NAME* ]] || fail "man $page renders no NAME section"
done

# The data directory: a file is refused with exit 2, a directory without the data names the
# places tried; a read-only copy of data/ alone runs and gets no archive.
kablotz=$work/prefix/bin/kablotz
touch "$work/file"
set +e
said=$("$kablotz" --bench --data-dir "$work/file" 2>&1)
code=$?
set -e
[ $code -eq 2 ] && [[ "$said" == *"is not a directory"* ]] || fail "--data-dir FILE: $code $said"
mkdir "$work/empty"
set +e
said=$(KABLOTZ_DATA_DIR=$work/empty "$kablotz" --bench 2>&1)
code=$?
set -e
[ $code -eq 0 ] || fail "\$KABLOTZ_DATA_DIR without data should fall through to share/kablotz"
set +e
said=$("$kablotz" --bench --data-dir "$work/empty" 2>&1)
code=$?
set -e
[ $code -eq 1 ] && [[ "$said" == *"Kablotz.ks not found in $work/empty"* ]] &&
    [[ "$said" == *--data-dir* ]] || fail "empty --data-dir: $code $said"
mkdir "$work/readonly"
cp -r "$build/data" "$work/readonly/"
chmod -R a-w "$work/readonly"
hash=$("$kablotz" --bench --fps 10 --data-dir "$work/readonly" | sed -n 's/^hash: //p')
chmod -R u+w "$work/readonly"
[ "$hash" = "$(cat "$golden/bench-fps10.hash")" ] || fail "data/ alone: hash $hash"
[ ! -e "$work/readonly/Kablotz.ks" ] || fail "the show created Kablotz.ks"

[ $status -eq 0 ] && echo "install: runs from $work/prefix with the golden hash"
exit $status
