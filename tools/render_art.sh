#!/bin/sh
# Renders every SVG of resources/art/ into the file the executable embeds, as
# listed in resources/art/targets.txt. Byte-for-byte reproducible: metadata is
# stripped and nothing depends on the date. Needs rsvg-convert and ImageMagick
# (sh tools/setup.sh media installs them); the build itself needs neither.
#   sh tools/render_art.sh            render everything
#   sh tools/render_art.sh mars.svg   render only the targets of that source
set -e
ROOT=$(cd "$(dirname "$0")/.." && pwd)
ART="$ROOT/resources/art"
OUT="$ROOT/resources"
TMP=$(mktemp -d)
trap 'rm -rf "$TMP"' EXIT

# Sources made by a script (the animation frames) are generated first.
for gen in "$ART"/*/generate.py; do
  [ -f "$gen" ] && /usr/bin/python3 "$gen"
done

# PNGs the show decodes are written with the cheapest row filter, at zlib's
# best compression: undoing the Paeth and Average filters that ImageMagick
# picks by default takes most of a picture's decoding time (about 5 of 7 ms
# for an 800 x 600 picture), and pictures are decoded as their scene starts.
FAST_PNG="-define png:compression-filter=1 -define png:compression-level=9"

render() {  # svg target kind w h
  svg="$ART/$1"; target="$OUT/$2"; kind=$3; w=$4; h=$5
  raw="$TMP/raw.png"
  rsvg-convert -w "$w" -h "$h" "$svg" -o "$raw"
  case $kind in
    rgb)             convert "$raw" -strip -background white -flatten -alpha off $FAST_PNG "PNG24:$target" ;;
    rgba)            convert "$raw" -strip $FAST_PNG "PNG32:$target" ;;
    rgba_interlaced) convert "$raw" -strip -interlace PNG $FAST_PNG "PNG32:$target" ;;
    bmp24)           convert "$raw" -strip -background white -flatten -alpha off -compress None "BMP3:$target" ;;
    bmp24_key)       convert "$raw" -strip -channel A -threshold 50% +channel \
                       -background '#ff0000' -flatten -alpha off -compress None "BMP3:$target" ;;
    bmp8_icon)       convert "$raw" -strip -channel A -threshold 50% +channel \
                       -background '#ff0000' -flatten -alpha off -colors 256 -type Palette \
                       -compress None "BMP3:$target" ;;
    ico)             convert "$raw" -strip "$target" ;;
    png_icon)        convert "$raw" -strip "PNG32:$target" ;;
    *) echo "render_art: unknown kind $kind for $2" >&2; exit 1 ;;
  esac
  echo "$2"
}

grep -v '^#' "$ART/targets.txt" | while read -r svg target kind w h; do
  [ -n "$svg" ] || continue
  if [ $# -gt 0 ] && [ "$svg" != "$1" ]; then continue; fi
  render "$svg" "$target" "$kind" "$w" "$h"
done
