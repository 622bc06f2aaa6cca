#!/bin/sh
# Runs the Windows program once under Wine, on a private Xvfb display (and,
# with --pulse, a private PulseAudio null sink), and reports what a person
# would check by hand: when its window appears, a screenshot, its processor
# use, what Return prints (OutputDebugStringA as Wine shows it), and the time
# from Escape going down to the end of the process. A diagnostic, not a test.
#
#   sh tools/windows/wine_live_check.sh DIR_WITH_VORNAK_EXE [--pulse]
#
# Uses a new Wine prefix of its own under $TMPDIR, removed at the end
# (WINE_LIVE_PREFIX=dir reuses an existing prefix instead).
set -u
exe_dir=$(cd "$1" && pwd)
pulse=${2:-}
here=$(cd "$(dirname "$0")" && pwd)
. "$here/wine_env.sh"
wine_fixed_layout "$0" "$@"

work=$(mktemp -d "${TMPDIR:-/tmp}/vornak-wine-live.XXXXXX")
now() { date +%s.%N; }
since() { awk -v a="$1" -v b="$(now)" 'BEGIN {printf "%.2f", b - a}'; }
# Processor time of all threads of a process, in clock ticks.
ticks() { cat /proc/"$1"/task/*/stat 2>/dev/null | awk '{t += $14 + $15} END {print t + 0}'; }

cleanup() {
  wine_prefix_stop
  pulse_stop
  xvfb_stop
  [ -z "${WINE_LIVE_PREFIX:-}" ] && rm -rf "$work/prefix"
}
trap cleanup EXIT

if [ -n "${WINE_LIVE_PREFIX:-}" ]; then
  export WINEPREFIX="$WINE_LIVE_PREFIX"
else
  t=$(now)
  wine_prefix_create "$work/prefix" || { echo "could not create a Wine prefix" >&2; exit 1; }
  echo "prefix created in $(since "$t") s"
fi
export WINEDEBUG=-all,+debugstr
xvfb_start || exit 1
if [ "$pulse" = --pulse ]; then
  pulse_start "$work" || exit 1
  echo "PulseAudio null sink at $PULSE_SERVER"
fi

start_program() {
  t0=$(now)
  (cd "$exe_dir" && exec wine vornak.exe) >"$work/stdout" 2>"$work/stderr" &
  pid=$!
  window=""
  for _ in $(seq 1200); do
    window=$(xdotool search --name "VORNAK" 2>/dev/null | head -n 1)
    [ -n "$window" ] && return 0
    kill -0 "$pid" 2>/dev/null || break
    sleep 0.05
  done
  return 1
}
start_program
echo "window after $(since "$t0") s: ${window:-none}"
[ -n "$window" ] || { cat "$work/stderr"; exit 1; }

sleep 3
ffmpeg -loglevel error -f x11grab -video_size 800x600 -i "$DISPLAY" -frames:v 1 -y "$work/shot.png" &&
  echo "screenshot: $work/shot.png"
c0=$(ticks "$pid")
w0=$(now)
sleep 10
c1=$(ticks "$pid")
w=$(since "$w0")
use=$(awk -v c="$((c1 - c0))" -v hz="$(getconf CLK_TCK)" -v w="$w" 'BEGIN {printf "%.1f", 100 * c / hz / w}')
echo "processor use: $use % of one core over $w s" \
  "($(ls /proc/"$pid"/task | wc -l) threads; load $(cut -d' ' -f1 /proc/loadavg))"

# Return, held for half a second, twice, RETURN_GAP (4.2) seconds apart: each frame
# while it is held prints the music position, so the lines count the frames
# and the first line of each hold tells how far the music clock moved.
positions() { grep -v debugstr "$work/stderr" | grep "next pos" | sed 's/.*next pos: //'; }
hold_return() {
  before=$(positions | wc -l)
  xdotool keydown Return
  sleep 0.5
  xdotool keyup Return
  sleep 0.3
  positions | tail -n +"$((before + 1))" >"$work/return-$1.txt"
  echo "Return held 0.5 s: $(wc -l <"$work/return-$1.txt") frames, music $(head -n 1 "$work/return-$1.txt") .. $(tail -n 1 "$work/return-$1.txt") s"
}
r1=$(now)
hold_return 1
sleep "${RETURN_GAP:-4.2}"
r2=$(now)
hold_return 2
awk -v m1="$(head -n 1 "$work/return-1.txt")" -v m2="$(head -n 1 "$work/return-2.txt")" -v w="$(awk -v a="$r1" -v b="$r2" 'BEGIN {print b - a}')" \
  'BEGIN {printf "music clock: %.3f s of music in %.3f s of wall time\n", m2 - m1, w}'
grep debugstr "$work/stderr" | head -n 1

te=$(now)
xdotool keydown Escape
for _ in $(seq 1000); do
  kill -0 "$pid" 2>/dev/null || break
  sleep 0.01
done
wait "$pid"
status=$?
echo "Escape down to process end: $(since "$te") s, exit status $status"
xdotool keyup Escape 2>/dev/null
echo "all output: $work"
