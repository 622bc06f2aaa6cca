#!/bin/sh
# The byte-for-byte table: the desktop capture tool's frame at each time
# (build/vornak-capture --at T) against the WebAssembly offline driver's frame
# at the same time (one run, every frame from 0). Prints a Markdown table.
#   compare_frames.sh BUILD_WEB_FINDINGS_DIR [WORK_DIR]
set -eu
root=$(cd "$(dirname "$0")/../../.." && pwd)
web=$1
work=${2:-$(mktemp -d)}
mkdir -p "$work/desktop" "$work/wasm"
# Every scene, the opening's beats and fades, the head's pulse (scene 1), the
# cheese fades (scene 5), the waves' translucent layer, the drums' shakes, the
# credits animation and the last pages.
TIMES="0 0.65 0.7 5 15.3 20.7 25 26.55 27.85 30.9 33 36.4 40.9 41.5 52 62.5 67 72.5 77
  82.5 91.9 93.3 97 98.5 110 124.5 129 134.5 145 155.5 160 165.5 176 186.5 191 196.5 211
  227.1 227.5 232.7 238.5 248 258.5 262.9"
FPS=60

# A work folder that already holds the WebAssembly run or a desktop frame
# reuses them.
if [ ! -s "$work/wasm.txt" ]; then
    /usr/bin/time -f "%e s wall, %U s user" -o "$work/wasm.time" \
        node --no-experimental-fetch "$web/offline_frames.js" "$work/wasm" $FPS $TIMES >"$work/wasm.txt"
fi

echo "| time (s) | frame | scene | desktop vs wasm |"
echo "|---|---|---|---|"
same=0
total=0
for t in $TIMES; do
    [ -s "$work/desktop/$t.png" ] ||
        nice "$root/build/vornak-capture" --at "$t" --out "$work/desktop/$t.png" --fps $FPS --quiet
    frame=$(awk -v t="$t" '$1 == t { print $2 }' "$work/wasm.txt")
    scene=$(awk -v t="$t" 'BEGIN { split("31 41 62 72 82 124 134 155 165 186 196 227 238 258 263", e, " ");
        for (i = 1; i <= 15; i++) if (t < e[i]) { print i - 1; exit } }')
    verdict=$(/usr/bin/python3 "$root/tools/web/findings/png_rgb.py" "$work/desktop/$t.png" "$work/wasm/frame-$t.rgb")
    total=$((total + 1))
    [ "$verdict" = "same" ] && same=$((same + 1))
    echo "| $t | $frame | $scene | $verdict |"
done
echo ""
echo "$same of $total frames byte-identical; the WebAssembly run of all $(tail -n 1 "$work/wasm.txt" | cut -d' ' -f2) frames: $(cat "$work/wasm.time" 2>/dev/null)"
