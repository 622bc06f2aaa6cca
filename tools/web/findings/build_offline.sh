#!/bin/sh
# Builds the offline driver for WebAssembly (node): the show's own sources,
# unchanged, over the SDL 1.2 layer of tools/web/sdl12 and the libraries of
# tools/web/deps.sh. Prints the compile and link times and the sizes.
#   build_offline.sh [OUT_DIR]     (default build-web-findings)
set -eu
root=$(cd "$(dirname "$0")/../../.." && pwd)
out=${1:-$root/build-web-findings}
deps=${VORNAK_WEB_DEPS:-$(sh "$root/tools/web/deps.sh" | tail -n 1)}
export NODE_PATH=/usr/share/nodejs NODE_OPTIONS=--no-experimental-fetch EM_FROZEN_CACHE=1
mkdir -p "$out/obj"

sh "$root/tools/web/findings/embed_resources_wasm.sh" "$root/resources/resources.rc" "$out/generated"

SHOW_SOURCES="media/display_format.cpp media/fade.cpp media/image_memory.cpp media/resources.cpp
  platform/bass.cpp platform/win_resources.cpp frame/debug_print.cpp
  show/drawing.cpp show/show.cpp show/scenes_opening.cpp show/scenes_village.cpp show/scene_eyes.cpp
  show/scenes_water.cpp show/scene_drums.cpp show/scenes_pictures.cpp show/scenes_credits.cpp
  tools/capture/show_capture.cpp tools/capture/frame_clock.cpp
  tools/web/sdl12/src/surface.cpp tools/web/sdl12/src/png_load.cpp tools/web/sdl12/src/ticks.cpp
  tools/web/findings/frame_stubs.cpp"
CXXFLAGS="-O2 -std=c++20 -Wall -Wextra -I$root -I$root/tools/web/sdl12/include -I$deps/include"

compile_start=$(date +%s.%N)
for src in $SHOW_SOURCES; do
    echo "em++ $CXXFLAGS -c $root/$src -o $out/obj/$(echo "$src" | tr / _).o"
done >"$out/compile.txt"
echo "emcc -O2 -I$deps/include -c $root/tools/web/sdl12/src/sdl2_bridge.c -o $out/obj/sdl2_bridge.o" >>"$out/compile.txt"
echo "em++ $CXXFLAGS -c $root/tools/web/findings/offline_frames.cpp -o $out/main_node.o" >>"$out/compile.txt"
echo "em++ $CXXFLAGS -c $root/tools/web/findings/offline_page.cpp -o $out/main_page.o" >>"$out/compile.txt"
echo "em++ -O2 -I$root -c $out/generated/embedded_resources.cpp -o $out/obj/embedded_table.o" >>"$out/compile.txt"
rm -rf "$out/obj" && mkdir -p "$out/obj"
xargs -P "$(nproc)" -I{} sh -c '{}' <"$out/compile.txt"
compile_end=$(date +%s.%N)
embed_start=$(date +%s.%N)
emcc -c "$out/generated/embedded_resources.S" -o "$out/obj/embedded_data.o"
embed_end=$(date +%s.%N)

link_start=$(date +%s.%N)
LIBS="-L$deps/lib -lSDL2 -lpng16 -lz -lvorbisfile -lvorbis -logg"
em++ -O2 "$out"/obj/*.o "$out/main_node.o" $LIBS \
    -sENVIRONMENT=node -sNODERAWFS=1 -sALLOW_MEMORY_GROWTH=1 -sINITIAL_MEMORY=64MB -sEXIT_RUNTIME=1 \
    -o "$out/offline_frames.js"
link_end=$(date +%s.%N)
# The page's module: no main, no file system; the page calls the Web* functions.
em++ -O2 "$out"/obj/*.o "$out/main_page.o" $LIBS --no-entry \
    -sENVIRONMENT=web -sALLOW_MEMORY_GROWTH=1 -sINITIAL_MEMORY=64MB -sFILESYSTEM=0 \
    -sEXPORTED_RUNTIME_METHODS=HEAPU8 -o "$out/offline_page.js"
cp "$root/tools/web/findings/probe.html" "$out/"

echo "compile (sources, 2 jobs): $(awk "BEGIN { printf \"%.1f\", $compile_end - $compile_start }") s"
echo "assemble embedded resources: $(awk "BEGIN { printf \"%.1f\", $embed_end - $embed_start }") s, object $(stat -c %s "$out/obj/embedded_data.o") bytes"
echo "link: $(awk "BEGIN { printf \"%.1f\", $link_end - $link_start }") s"
echo "offline_page.wasm: $(stat -c %s "$out/offline_page.wasm") bytes, gzip -9: $(gzip -9c "$out/offline_page.wasm" | wc -c) bytes, offline_page.js gzip -9: $(gzip -9c "$out/offline_page.js" | wc -c) bytes"
echo "offline_frames.wasm: $(stat -c %s "$out/offline_frames.wasm") bytes, gzip -9: $(gzip -9c "$out/offline_frames.wasm" | wc -c) bytes"
