#!/usr/bin/env bash
# The Debian package, unpacked with dpkg-deb -x into a scratch root: the show started from
# there finds its data in ROOT/usr/share/kablotz and gives the golden hash.
set -euo pipefail
build=$1
golden=$(cd "$(dirname "$0")" && pwd)/golden
deb=$(ls "$build"/kablotz_*_amd64.deb | tail -n 1)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
status=0
dpkg-deb -x "$deb" "$work/root"
for path in usr/bin/kablotz usr/bin/kistel usr/bin/anmtool usr/share/kablotz/Kablotz.ks \
    usr/share/kablotz/data/loading.tga usr/share/applications/kablotz.desktop \
    usr/share/icons/hicolor/256x256/apps/kablotz.png usr/share/man/man1/kablotz.1.gz; do
    [ -e "$work/root/$path" ] || { echo "FAIL: the package has no /$path"; status=1; }
done
depends=$(dpkg-deb -f "$deb" Depends)
for lib in libsdl2 libopenmpt libpng zlib1g; do
    [[ "$depends" == *"$lib"* ]] || { echo "FAIL: Depends lacks $lib: $depends"; status=1; }
done
mkdir "$work/elsewhere"
hash=$(cd "$work/elsewhere" && env -u KABLOTZ_DATA_DIR "$work/root/usr/bin/kablotz" --bench \
    --fps 10 | sed -n 's/^hash: //p')
[ "$hash" = "$(cat "$golden/bench-fps10.hash")" ] || { echo "FAIL: hash $hash"; status=1; }
[ $status -eq 0 ] && echo "deb: $(basename "$deb") unpacked runs with the golden hash"
exit $status
