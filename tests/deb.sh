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
    usr/share/applications/kablotz.desktop usr/share/metainfo/invalid.quorvex.kablotz.metainfo.xml \
    usr/share/icons/hicolor/256x256/apps/kablotz.png usr/share/man/man1/kablotz.1.gz \
    usr/share/doc/kablotz/copyright usr/share/doc/kablotz/changelog.gz; do
    [ -e "$work/root/$path" ] || { echo "FAIL: the package has no /$path"; status=1; }
done
# The show reads everything from Kablotz.ks: the loose copies stay out of the package.
[ ! -e "$work/root/usr/share/kablotz/data" ] || { echo "FAIL: the package holds data/"; status=1; }
version=$(dpkg-deb -f "$deb" Version)
logged=$(zcat "$work/root/usr/share/doc/kablotz/changelog.gz" | sed -n '1s/^kablotz (\([^)]*\)).*/\1/p')
[ "$logged" = "$version" ] || { echo "FAIL: changelog names $logged, the package is $version"; status=1; }
# Stripped as Debian strips: no compiler notes left in the programs.
for program in kablotz kistel anmtool; do
    if readelf -S "$work/root/usr/bin/$program" | grep -q '\.comment'; then
        echo "FAIL: /usr/bin/$program has a .comment section"
        status=1
    fi
done
depends=$(dpkg-deb -f "$deb" Depends)
for lib in libsdl2 libopenmpt libpng zlib1g libfreetype fonts-dejavu-core; do
    [[ "$depends" == *"$lib"* ]] || { echo "FAIL: Depends lacks $lib: $depends"; status=1; }
done
mkdir "$work/elsewhere"
hash=$(cd "$work/elsewhere" && env -u KABLOTZ_DATA_DIR "$work/root/usr/bin/kablotz" --bench \
    --fps 10 | sed -n 's/^hash: //p')
[ "$hash" = "$(cat "$golden/bench-fps10.hash")" ] || { echo "FAIL: hash $hash"; status=1; }
[ $status -eq 0 ] && echo "deb: $(basename "$deb") unpacked runs with the golden hash"
exit $status
