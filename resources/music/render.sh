#!/bin/sh
# Renders the score into resources/track.ogg, the file the executable embeds:
# compose.py writes the MIDI file, FluidSynth plays it with Debian's General
# MIDI sound font, sox sets the level, the exact length and the fade-out, and
# oggenc encodes it. The same sources give the same bytes on every run.
# Needs fluidsynth, fluid-soundfont-gm, sox, vorbis-tools and python3-mido
# (sh tools/setup.sh media installs them); the build itself needs none.
#   sh resources/music/render.sh           render the track
#   sh resources/music/render.sh OUT.wav   also keep the final WAV for listening
set -e
HERE=$(cd "$(dirname "$0")" && pwd)
OUT="$HERE/../track.ogg"
SOUND_FONT=/usr/share/sounds/sf2/FluidR3_GM.sf2
SAMPLE_RATE=44100
TRACK_SAMPLES=11613735  # 263.35 s
FADE_OUT_S=5.35         # from 258 s to the end
PEAK_DB=-1
OGG_QUALITY=5
OGG_SERIAL=263350
TMP=$(mktemp -d)
trap 'rm -rf "$TMP"' EXIT

/usr/bin/python3 "$HERE/compose.py" "$TMP/track.mid"
fluidsynth -n -i -q -r "$SAMPLE_RATE" -g 0.5 -O float -T wav -F "$TMP/raw.wav" \
  "$SOUND_FONT" "$TMP/track.mid" >/dev/null
sox -V1 -R "$TMP/raw.wav" -b 16 "$TMP/track.wav" \
  highpass 15 trim 0 "${TRACK_SAMPLES}s" fade t 0 "${TRACK_SAMPLES}s" "$FADE_OUT_S" gain -n "$PEAK_DB"
samples=$(soxi -s "$TMP/track.wav")
[ "$samples" = "$TRACK_SAMPLES" ] || { echo "render.sh: $samples samples, not $TRACK_SAMPLES" >&2; exit 1; }
oggenc -Q -q "$OGG_QUALITY" -s "$OGG_SERIAL" -o "$OUT" "$TMP/track.wav"
[ -n "$1" ] && cp "$TMP/track.wav" "$1"
echo "resources/track.ogg"
