#!/usr/bin/env bash
# Measures a rendered kablotz.xm as a listener gets it: loudness, true peak and loudness range
# (ffmpeg's ebur128), then per part of the show its loudness, the share of energy above 10 kHz,
# the side/mid balance and the level of five bands (sox), the loudness of every order, how
# alike the sections' spectra are, the module's arrangement read from its patterns (pads,
# arpeggio, drum grooves, chords and progressions, crashes, effects, lead timbres; see
# song-facts.py), the kick against the bass below 80 Hz, and the same song played by a second
# player (libxmp's xmp) against libopenmpt.
#   tools/showdata/music/measure-song.sh build/data/kablotz.xm [work dir] [spectrogram.png]
#       [loudness.png [orders.txt of an earlier run, drawn beside it]]
set -euo pipefail
xm=${1:?usage: measure-song.sh module.xm [work dir] [spectrogram.png] [loudness.png [earlier orders.txt]]}
work=${2:-$(mktemp -d)}
png=${3:-}
plot=${4:-}
earlier=${5:-}
here=$(dirname "$0")
mkdir -p "$work"
wav=$work/song.wav
# libopenmpt at the show's settings (0 dB master gain, 100 % stereo separation).
cp "$xm" "$work/song.xm"
openmpt123 --quiet --force --render --samplerate 44100 --no-float "$work/song.xm" >/dev/null
mv "$work/song.xm.wav" "$wav"

order=3.84
echo "== whole song: ffmpeg -i song.wav -af ebur128=peak=true -f null -"
ffmpeg -nostats -hide_banner -i "$wav" -af ebur128=peak=true -f null - 2>&1 |
    sed -n '/Summary/,$p' | grep -E "I:|LRA:|Peak:" | sed 's/^ */  /'
echo "== whole song: sox song.wav -n stats"
sox "$wav" -n stats 2>&1 | grep -E "^(Pk lev|RMS lev) dB" | sed 's/^/  /'

# The show's parts (src/show/timeline.cpp): first order, orders, name.
parts=(
    "0 4 intro"         "4 4 beat"          "8 1 title"        "9 2 bluecrash"
    "11 2 mig1"         "13 2 mig2"         "15 3 breakdown"   "18 2 build"
    "20 4 theme"        "24 2 rally"        "26 2 boat"        "28 4 greetings"
    "32 1 break"        "33 4 climax"       "37 4 cuts"        "41 2 outro"
    "43 1 silence"
)
echo "== per part: loudness (ebur128 I), peak, energy above 10 kHz (sox sinc 10k) and side/mid"
echo "   (sox remix -m 1v0.5,2v0.5 / 1v0.5,2v-0.5), all RMS in dB; then the RMS of five bands"
echo "   (sox sinc -60 -t 20, sinc -t 20 60-250 -t 40, -t 40 250-2k -t 200, 2k-10k, 10k: at low"
echo "   frequencies sinc's default transition band is hundreds of hertz wide), dBFS"
echo "   and how far 60-250 Hz lies under 250 Hz-2 kHz (low-mid, dB)"
printf "  %-10s %-6s %8s %8s %9s %9s %7s %7s %7s %7s %7s %7s\n" part orders LUFS peak hi-full side-mid \
    "<60" 60-250 250-2k 2k-10k ">10k" low-mid
rms() { sox "$@" -n stats 2>&1 | awk '/^RMS lev dB/ {print $4}'; }
for p in "${parts[@]}"; do
    read -r first count name <<<"$p"
    start=$(echo "$first * $order" | bc -l)
    length=$(echo "$count * $order" | bc -l)
    seg=$work/part-$name.wav
    sox "$wav" "$seg" trim "$start" "$length"
    lufs=$(ffmpeg -nostats -hide_banner -i "$seg" -af ebur128 -f null - 2>&1 |
        sed -n '/Summary/,$p' | awk '/ I:/ {print $2}')
    peak=$(sox "$seg" -n stats 2>&1 | awk '/^Pk lev dB/ {print $4}')
    full=$(rms "$seg")
    hi=$(sox "$seg" -p sinc 10k | sox - -n stats 2>&1 | awk '/^RMS lev dB/ {print $4}')
    mid=$(sox "$seg" -p remix -m 1v0.5,2v0.5 | sox - -n stats 2>&1 | awk '/^RMS lev dB/ {print $4}')
    side=$(sox "$seg" -p remix -m 1v0.5,2v-0.5 | sox - -n stats 2>&1 | awk '/^RMS lev dB/ {print $4}')
    d() { awk -v a="$1" -v b="$2" 'BEGIN { if (a == "-inf" || b == "-inf") print "-inf"; else printf "%.1f", a - b }'; }
    band() { sox "$seg" -p sinc "$@" | sox - -n stats 2>&1 | awk '/^RMS lev dB/ {print $4}'; }
    low=$(band -t 20 60-250 -t 40)
    mids=$(band -t 40 250-2k -t 200)
    printf "  %-10s %-6s %8s %8s %9s %9s %7s %7s %7s %7s %7s %7s\n" "$name" "$first+$count" "$lufs" \
        "$peak" "$(d "$hi" "$full")" "$(d "$side" "$mid")" "$(band -60 -t 20)" "$low" "$mids" \
        "$(band 2k-10k)" "$hi" "$(d "$low" "$mids")"
done

# Every order's loudness (ebur128 I of its 3.84 s) and the loudness range of the song.
: >"$work/orders.txt"
for o in $(seq 0 43); do
    ffmpeg -nostats -hide_banner -ss "$(echo "$o * $order" | bc -l)" -t "$order" -i "$wav" \
        -af ebur128 -f null - 2>&1 | sed -n '/Summary/,$p' |
        awk -v o="$o" '/ I:/ {print o, $2}' >>"$work/orders.txt"
done
echo "== loudness of every order (ebur128 I, LUFS; -70 = silence)"
awk '{ printf "%s%2d:%6.1f", (NR % 8 == 1 ? "  " : "  "), $1, $2; if (NR % 8 == 0) print "" }
     END { print "" }' "$work/orders.txt"

# The last sound: when the song falls below -60 dBFS for good (sox silence, reversed).
end=$(sox "$wav" -p reverse silence 1 0.01 -60d reverse | sox - -n stat 2>&1 |
    awk '/Length/ {print $3}')
echo "== the tail: sound ends at $end s (order 43 starts at $(echo "43 * $order" | bc) s)"
echo "   momentary loudness (ebur128 M, 400 ms) every 0.5 s of the last orders:"
ffmpeg -nostats -hide_banner -ss 157.5 -t 7.62 -i "$wav" -af ebur128 -f null - 2>&1 |
    awk '/Parsed_ebur128.*t:/ { print $5 + 157.5, $9 }' >"$work/tail.txt"
awk '{ k = int($1 * 10 + 0.5); if (k % 5 == 0 && k != last) { printf "   %.1f s  M %s\n", $1, $2; last = k } }' \
    "$work/tail.txt"
awk '$1 > 159.4 && $2 != "nan" { if (!a && $2 < -16) a = $1; if (!b && $2 < -43) b = $1 }
     END { printf "   the last chord falls from -16 to -43 LUFS (M) in %.1f s (%.1f s to %.1f s)\n", b - a, a, b }' \
    "$work/tail.txt"

if [ -n "$png" ]; then
    sox "$wav" -n remix - spectrogram -x 1000 -y 257 -z 90 -t "kablotz.xm: $(basename "$png" .png)" -o "$png"
    echo "== spectrogram: $png (sox song.wav -n remix - spectrogram -x 1000 -y 257 -z 90)"
fi

# How alike two stretches sound: the Pearson correlation of their long-term magnitude spectra
# (sox stat -freq: 4096-point windows of the mono mix at 11025 Hz, power averaged per bin).
spectrum() { sox "${3:-$wav}" -n trim "$1" "$2" remix - rate 11025 stat -freq 2>&1 |
    awk 'NF == 2 && $1 ~ /^[0-9.]+$/ { p[$1] += $2 * $2; n[$1]++ }
         END { for (f in p) printf "%s %.9g\n", f, sqrt(p[f] / n[f]) }' | sort -g; }
correlation() {
    join <(spectrum "$1" "$2" "${5:-$wav}") <(spectrum "$3" "$4" "${6:-$wav}") |
        awk '{ x += $2; y += $3; xx += $2 * $2; yy += $3 * $3; xy += $2 * $3; n++ }
             END { printf "%.4f", (n * xy - x * y) / sqrt((n * xx - x * x) * (n * yy - y * y)) }'
}
echo "== spectral correlation (sox stat -freq, 1 = the same spectrum)"
for pair in "20 33 theme/climax" "21 34 theme/climax" "22 35 theme/climax" "23 36 theme/climax" \
    "9 20 bluecrash/theme" "11 9 mig1/bluecrash" "13 9 mig2/bluecrash" "24 20 rally/theme" \
    "28 20 greetings/theme" "37 33 cuts/climax"; do
    read -r a b name <<<"$pair"
    ta=$(echo "$a * $order" | bc -l)
    tb=$(echo "$b * $order" | bc -l)
    printf "  orders %2d vs %2d (%s): %s\n" "$a" "$b" "$name" "$(correlation "$ta" "$order" "$tb" "$order")"
done
printf "  orders 20-23 vs 33-36 (theme vs climax, whole sections): %s\n" \
    "$(correlation "$(echo "20 * $order" | bc -l)" "$(echo "4 * $order" | bc -l)" \
        "$(echo "33 * $order" | bc -l)" "$(echo "4 * $order" | bc -l)")"

if [ -n "$plot" ]; then
    # Bars of every order's loudness from -40 to -5 LUFS; an earlier run's as grey outlines.
    draw=()
    y() { awk -v l="$1" 'BEGIN { if (l < -40) l = -40; printf "%d", 40 + (-5 - l) * 6 }'; }
    for l in -10 -15 -20 -25 -30 -35 -40; do
        draw+=(-stroke "#dddddd" -draw "line 50,$(y "$l") 930,$(y "$l")"
            -stroke none -fill "#555555" -draw "text 8,$(($(y "$l") + 4)) '$l'")
    done
    while read -r o l; do
        x=$((54 + o * 20))
        colour="#3a78c2"
        if [ "$o" -ge 33 ] && [ "$o" -le 36 ]; then colour="#c2453a"; fi
        draw+=(-stroke none -fill "$colour" -draw "rectangle $x,$(y "$l") $((x + 13)),250")
        if [ $((o % 4)) -eq 0 ]; then draw+=(-fill "#555555" -draw "text $x,268 '$o'"); fi
    done <"$work/orders.txt"
    if [ -n "$earlier" ]; then
        while read -r o l; do
            x=$((52 + o * 20))
            draw+=(-stroke "#222222" -fill none -draw "rectangle $x,$(y "$l") $((x + 17)),250")
        done <"$earlier"
    fi
    title="kablotz.xm: loudness of every order (ebur128 I, LUFS), order number below; climax red"
    if [ -n "$earlier" ]; then title="$title; outlines: $(basename "$earlier")"; fi
    convert -size 940x290 xc:white -font DejaVu-Sans -pointsize 12 "${draw[@]}" \
        -stroke none -fill black -draw "text 50,22 '$title'" "$plot"
    echo "== loudness plot: $plot"
fi

# The arrangement from the module's patterns, and the kick against the bass below 80 Hz.
sox "$wav" -t s16 -c 1 -r 1000 "$work/sub.raw" sinc -80 -t 20
sox "$wav" -t s16 -c 1 -r 1000 "$work/low.raw" sinc -150 -t 30
python3 "$here/song-facts.py" "$xm" "below 80 Hz (sox sinc -80 -t 20)=$work/sub.raw" \
    "below 150 Hz, where the bass's root sits (sox sinc -150 -t 30)=$work/low.raw"

# The second player: libxmp (xmp, FT2 mode, full stereo) against libopenmpt. Their master
# gains differ by a constant; what must agree is the length and every order's loudness
# relative to the song's.
if command -v xmp >/dev/null; then
    xmp -q --nocmd -e ft2 -a 0 -P 100 -f 44100 -o "$work/song-xmp.wav" "$xm"
    : >"$work/orders-xmp.txt"
    for o in $(seq 0 42); do
        ffmpeg -nostats -hide_banner -ss "$(echo "$o * $order" | bc -l)" -t "$order" \
            -i "$work/song-xmp.wav" -af ebur128 -f null - 2>&1 | sed -n '/Summary/,$p' |
            awk -v o="$o" '/ I:/ {print o, $2}' >>"$work/orders-xmp.txt"
    done
    lufs_of() { ffmpeg -nostats -hide_banner -i "$1" -af ebur128 -f null - 2>&1 |
        sed -n '/Summary/,$p' | awk '/ I:/ {print $2}'; }
    a=$(lufs_of "$wav")
    b=$(lufs_of "$work/song-xmp.wav")
    echo "== second player: xmp -e ft2 -a 0 -P 100 (libxmp) against openmpt123 (libopenmpt)"
    echo "   length $(sox --i -D "$wav") s (openmpt) / $(sox --i -D "$work/song-xmp.wav") s (xmp);" \
        "integrated $a / $b LUFS (a constant master gain)"
    join "$work/orders.txt" "$work/orders-xmp.txt" | awk -v off="$(echo "$b - ($a)" | bc -l)" '
        { d = $3 - $2 - off; if (d < 0) d = -d; if (d > worst) { worst = d; at = $1 } sum += d; n++ }
        END { printf "   every order 0-42, the gain taken out: mean deviation %.2f LU, largest %.2f LU (order %d)\n",
              sum / n, worst, at }'
    echo "   spectral correlation of the two players' renders (sox stat -freq, as above):"
    for o in 2 9 11 15 20 24 33; do
        t=$(echo "$o * $order" | bc -l)
        printf "     order %2d: %s\n" "$o" "$(correlation "$t" "$order" "$t" "$order" "$wav" "$work/song-xmp.wav")"
    done
fi
