#!/bin/sh
# Loads PNGs of every colour type, BMPs and some of the show's images natively
# (Debian's SDL_image 1.2 and sdl12-compat over SDL2) and in WebAssembly (the
# layer of platform/sdl12_web over SDL2 built with emcc), converts them for the
# display, blits and fades them, and diffs the two descriptions line for line.
#   compare_surfaces.sh [WORK_DIR]
set -eu
root=$(cd "$(dirname "$0")/../../.." && pwd)
work=${1:-$(mktemp -d)}
deps=${VORNAK_WEB_DEPS:-$(sh "$root/tools/web/deps.sh" | tail -n 1)}
export NODE_PATH=/usr/share/nodejs NODE_OPTIONS=--no-experimental-fetch EM_FROZEN_CACHE=1
here="$root/tools/web/compare_surfaces"
mkdir -p "$work"
/usr/bin/python3 "$here/make_png_fixtures.py" "$work/fixtures"
FILES="$work/fixtures/* $root/resources/images/guur.png $root/resources/images/krumlo.png
  $root/resources/images/mushuvud.png $root/resources/images/glimmo1.bmp $root/resources/images/credits2.bmp"
SOURCES="$here/surface_dump.cpp $root/media/display_format.cpp $root/media/fade.cpp"
# shellcheck disable=SC2046
g++ -O2 -std=c++20 -I"$root" $(pkg-config --cflags sdl SDL_image) $SOURCES $(pkg-config --libs sdl SDL_image) \
    -o "$work/surface_dump"
layer="$root/platform/sdl12_web"
emcc -O2 -I"$deps/include" -c "$layer/sdl2_bridge.c" -o "$work/sdl2_bridge.o"
em++ -O2 -std=c++20 -msimd128 -I"$root" -I"$layer/include" -I"$deps/include" $SOURCES \
    "$layer/surface.cpp" "$layer/png_load.cpp" "$layer/ticks.cpp" "$layer/display.cpp" "$layer/events.cpp" \
    --js-library "$layer/display.js" "$work/sdl2_bridge.o" -L"$deps/lib" -lSDL2 -lpng16 -lz \
    -sENVIRONMENT=node -sNODERAWFS=1 -sALLOW_MEMORY_GROWTH=1 -o "$work/surface_dump.js"
# shellcheck disable=SC2086
"$work/surface_dump" $FILES >"$work/desktop.txt"
# shellcheck disable=SC2086
node "$work/surface_dump.js" $FILES >"$work/wasm.txt"
# The display-order canvas is the one case where x86 SDL2 blends with MMX
# ((s*a >> 8) + (d*(255-a) >> 8)) and every other build with plain C
# (d + ((s-d)*a >> 8)): reported apart, since the show never makes one.
grep -v 'display-order' "$work/desktop.txt" >"$work/desktop-show.txt"
grep -v 'display-order' "$work/wasm.txt" >"$work/wasm-show.txt"
grep 'display-order' "$work/desktop.txt" >"$work/desktop-order.txt" || true
grep 'display-order' "$work/wasm.txt" >"$work/wasm-order.txt" || true
apart=$(paste -d '|' "$work/desktop-order.txt" "$work/wasm-order.txt" | awk -F'|' '$1 != $2' | wc -l)
echo "display-order canvases (MMX on the desktop, C here): $apart of $(wc -l <"$work/desktop-order.txt") blits differ"
if diff "$work/desktop-show.txt" "$work/wasm-show.txt"; then
    echo "identical: $(grep -c '^[^ ]' "$work/desktop.txt") files, $(wc -l <"$work/desktop-show.txt") lines"
else
    echo "differences above"
    exit 1
fi
