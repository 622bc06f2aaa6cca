#!/bin/sh
# Prototype: compares the Windows build under Wine with the Linux build, pixel
# for pixel. Needs `make build` (build/vornak-capture) and the prototype built
# into WINPROTO (default build-winproto, see CMakeLists.txt here).
#
#   sh tools/windows/prototype/compare.sh [probes|frames|all]
#
# probes: every SDL operation the show uses, on exhaustive and random inputs,
#         through the installed sdl12-compat/SDL2 and through SDL 1.2 under
#         Wine, and the PNG decoder against SDL_image on every resource;
# frames: the capture tool's frame at each time of times.txt, and the
#         contact sheet, from both builds.
set -eu
what=${1:-all}
tree=$(cd "$(dirname "$0")/../../.." && pwd)
here="$tree/tools/windows/prototype"
winproto=$(cd "${WINPROTO:-$tree/build-winproto}" && pwd)
out="${OUT:-$tree/build-winproto/compare}"
mkdir -p "$out/tools"
. "$tree/tools/windows/wine_env.sh"
wine_prefix_create "$out/prefix"
trap wine_prefix_stop EXIT

tool() {
  name=$1
  shift
  g++ -O2 -std=c++17 -o "$out/tools/$name" "$@"
}
tool pngdiff "$here/pngdiff.cpp" $(pkg-config --cflags --libs libpng)

if [ "$what" != frames ]; then
  tool analyze "$here/analyze.cpp"
  tool blend_probe "$here/blend_probe.cpp" $(pkg-config --cflags --libs sdl)
  tool png_compare -DHAVE_SDL_IMAGE -I"$here" "$here/png_compare.cpp" "$here/png_decode.cpp" \
    $(pkg-config --cflags --libs sdl SDL_image libpng)
  mkdir -p "$out/probe-linux" "$out/probe-windows"
  "$out/tools/blend_probe" "$out/probe-linux" >/dev/null
  (cd "$out" && wine "$winproto/blend_probe.exe" probe-windows >/dev/null)
  echo "SDL operations, Linux (sdl12-compat + SDL2) against Windows (SDL 1.2 under Wine):"
  for f in "$out"/probe-linux/*.raw; do
    n=$(basename "$f")
    if cmp -s "$f" "$out/probe-windows/$n"; then echo "  $n: identical"; else echo "  $n: DIFFERENT"; fi
  done
  echo "Which blitter arithmetic each build follows:"
  "$out/tools/analyze" "$out/probe-linux" "$out/probe-windows"
  "$out/tools/png_compare" "$tree/resources" | grep '^SDL_image' | cut -c12- >"$out/png-sdl_image.txt"
  (cd "$tree/resources" && wine "$winproto/png_compare.exe" .) | tr -d "\r" | grep '^libpng' | cut -c12- >"$out/png-libpng-windows.txt"
  if cmp -s "$out/png-sdl_image.txt" "$out/png-libpng-windows.txt"; then
    echo "PNG resources: SDL_image on Linux and libpng on Windows give the same surfaces ($(wc -l <"$out/png-sdl_image.txt") files)"
  else
    echo "PNG resources: DIFFERENT surfaces:"
    diff "$out/png-sdl_image.txt" "$out/png-libpng-windows.txt" || true
  fi
fi

if [ "$what" != probes ]; then
  mkdir -p "$out/frames-linux" "$out/frames-windows"
  echo "time: differing pixels, most negative and most positive channel difference (Windows - Linux)"
  for t in ${TIMES:-$(cat "$here/times.txt") sheet}; do
    if [ "$t" = sheet ]; then set -- --sheet; n=sheet.png; else set -- --at "$t" --out; n="at-$t.png"; fi
    "$tree/build/vornak-capture" --quiet "$@" "$out/frames-linux/$n"
    (cd "$out" && wine "$winproto/vornak-capture.exe" --quiet "$@" "frames-windows/$n")
    [ -f "$out/frames-windows/$n" ] || { echo "$t: no frame written under Wine"; continue; }
    echo "$t: $("$out/tools/pngdiff" "$out/frames-linux/$n" "$out/frames-windows/$n")"
  done
fi
