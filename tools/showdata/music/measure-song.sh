#!/usr/bin/env bash
# Measures a rendered kablotz.xm as a listener gets it: loudness, true peak and loudness range
# (ffmpeg's ebur128), then per part of the show its loudness, the share of energy above 10 kHz
# and the side/mid balance (sox), and how alike the sections' spectra are.
#   tools/showdata/music/measure-song.sh build/data/kablotz.xm [work dir] [spectrogram.png]
set -euo pipefail
xm=${1:?usage: measure-song.sh module.xm [work dir] [spectrogram.png]}
work=${2:-$(mktemp -d)}
png=${3:-}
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
echo "   (sox remix -m 1v0.5,2v0.5 / 1v0.5,2v-0.5), all RMS in dB"
printf "  %-10s %-6s %8s %8s %9s %9s\n" part orders LUFS peak hi-full side-mid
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
    printf "  %-10s %-6s %8s %8s %9s %9s\n" "$name" "$first+$count" "$lufs" "$peak" \
        "$(d "$hi" "$full")" "$(d "$side" "$mid")"
done

# The last sound: when the song falls below -60 dBFS for good (sox silence, reversed).
end=$(sox "$wav" -p reverse silence 1 0.01 -60d reverse | sox - -n stat 2>&1 |
    awk '/Length/ {print $3}')
echo "== the tail: sound ends at $end s (order 43 starts at $(echo "43 * $order" | bc) s)"
echo "   momentary loudness (ebur128 M, 400 ms) every 0.5 s of the last orders:"
ffmpeg -nostats -hide_banner -ss 157.5 -t 7.62 -i "$wav" -af ebur128 -f null - 2>&1 |
    awk '/Parsed_ebur128.*t:/ { t = $5 + 157.5; k = int(t * 10 + 0.5);
         if (k % 5 == 0 && k != last) { printf "   %.1f s  M %s\n", t, $9; last = k } }'

if [ -n "$png" ]; then
    sox "$wav" -n remix - spectrogram -x 1000 -y 257 -z 90 -t "kablotz.xm: $(basename "$png" .png)" -o "$png"
    echo "== spectrogram: $png (sox song.wav -n remix - spectrogram -x 1000 -y 257 -z 90)"
fi

# How alike two stretches sound: the Pearson correlation of their long-term magnitude spectra
# (sox stat -freq: 4096-point windows of the mono mix at 11025 Hz, power averaged per bin).
spectrum() { sox "$wav" -n trim "$1" "$2" remix - rate 11025 stat -freq 2>&1 |
    awk 'NF == 2 && $1 ~ /^[0-9.]+$/ { p[$1] += $2 * $2; n[$1]++ }
         END { for (f in p) printf "%s %.9g\n", f, sqrt(p[f] / n[f]) }' | sort -g; }
correlation() {
    join <(spectrum "$1" "$2") <(spectrum "$3" "$4") |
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
