#!/bin/sh
# Measures the Windows program under Wine on a private Xvfb display, against
# the targets: first picture within 5 s of launch, Escape to the end of the
# process within 1 s, processor use within 1.5 times that of the bare loop
# with the same flips (vornak-flip-loop.exe: one colour filled and flipped).
#
#   sh tools/windows/measure.sh BUILD [RUNS]     (RUNS: 3 unless given)
#
# Each run starts the show, then the loop, in a Wine prefix of the script's
# own (WINE_MEASURE_PREFIX=dir reuses one). First picture: by the end of the
# first screenshot, taken once the window is mapped, that differs from the
# screen before the launch and is not of one colour.
# Processor use: user and system time of the program's process, all threads,
# over 10 s from 3 s after its window appeared. A measurement, not a test.
set -u
build=$(cd "$1" && pwd)
runs=${2:-3}
here=$(cd "$(dirname "$0")" && pwd)
. "$here/wine_env.sh"
wine_fixed_layout "$0" "$@"

kWidth=800
kHeight=600
kSettleSeconds=3
kSampleSeconds=10

work=$(mktemp -d "${TMPDIR:-/tmp}/vornak-measure.XXXXXX")
pid=
cleanup() {
  [ -n "$pid" ] && kill "$pid" 2>/dev/null
  wine_prefix_stop
  xvfb_stop
  [ -z "${WINE_MEASURE_PREFIX:-}" ] && rm -rf "$work"
}
trap cleanup EXIT

now() { date +%s.%N; }
since() { awk -v a="$1" -v b="$(now)" 'BEGIN {printf "%.2f", b - a}'; }
ticks() { cat /proc/"$1"/task/*/stat 2>/dev/null | awk '{t += $14 + $15} END {print t + 0}'; }
grab() {
  ffmpeg -loglevel error -f x11grab -video_size "${kWidth}x${kHeight}" -i "$DISPLAY" -frames:v 1 \
    -f rawvideo -pix_fmt rgb24 -y "$1" 2>/dev/null
}

if [ -n "${WINE_MEASURE_PREFIX:-}" ]; then
  export WINEPREFIX="$WINE_MEASURE_PREFIX"
else
  DISPLAY= wine_prefix_create "$work/prefix" || { echo "no Wine prefix" >&2; exit 1; }
fi
export WINEDEBUG=-all
xvfb_start || exit 1
head -c $((kWidth * kHeight * 3)) /dev/zero >"$work/black.rgb"
tr '\0' '\377' <"$work/black.rgb" >"$work/white.rgb"

# Starts BUILD/$1; sets pid and started.
launch() {
  grab "$work/before.rgb"
  started=$(now)
  (cd "$build" && exec wine "$1") >/dev/null 2>&1 &
  pid=$!
}

# Seconds from the launch to the first picture, an upper bound: the end of
# the first screenshot that shows one, taken as soon as the window is there
# (a screenshot takes a few tenths of a second itself).
first_picture() {
  for _ in $(seq 100); do
    grab "$work/shot.rgb"
    if ! cmp -s "$work/shot.rgb" "$work/before.rgb" && ! cmp -s "$work/shot.rgb" "$work/black.rgb" &&
      ! cmp -s "$work/shot.rgb" "$work/white.rgb"; then
      since "$started"
      return
    fi
  done
  echo none
}

wait_window() {
  for _ in $(seq 3000); do
    xdotool search --onlyvisible --name "$1" >/dev/null 2>&1 && return 0
    kill -0 "$pid" 2>/dev/null || return 1
    sleep 0.02
  done
  return 1
}

# Starts BUILD/$1 and waits for its window named $2.
start_with_window() {
  launch "$1"
  wait_window "$2"
}

processor_use() {
  sleep "$kSettleSeconds"
  c0=$(ticks "$pid")
  w0=$(now)
  sleep "$kSampleSeconds"
  c1=$(ticks "$pid")
  awk -v c="$((c1 - c0))" -v hz="$(getconf CLK_TCK)" -v w="$(since "$w0")" 'BEGIN {printf "%.1f", 100 * c / hz / w}'
}

# Holds Escape until the program ends; sets escaped to the seconds and status.
escape_to_end() {
  t=$(now)
  xdotool keydown Escape
  for _ in $(seq 3000); do
    kill -0 "$pid" 2>/dev/null || break
    sleep 0.01
  done
  elapsed=$(since "$t")
  wait "$pid"
  status=$?
  pid=
  xdotool keyup Escape
  escaped="$elapsed s (status $status)"
}

echo "machine: $(nproc) processors, load $(cut -d' ' -f1-3 /proc/loadavg)"
for run in $(seq "$runs"); do
  start_with_window vornak.exe "VORNAK" || { echo "run $run: no window"; exit 1; }
  window=$(since "$started")
  picture=$(first_picture)
  show_use=$(processor_use)
  escape_to_end
  show_escape=$escaped
  wine_prefix_stop

  start_with_window vornak-flip-loop.exe "vornak-flip-loop" || { echo "run $run: the loop shows no window"; exit 1; }
  loop_use=$(processor_use)
  escape_to_end
  loop_escape=$escaped
  wine_prefix_stop

  ratio=$(awk -v s="$show_use" -v l="$loop_use" 'BEGIN {printf "%.2f", (l > 0 ? s / l : 0)}')
  echo "run $run: window $window s, first picture by $picture s; Escape to end $show_escape; processor use show $show_use %," \
    "loop $loop_use % (ratio $ratio; loop's Escape $loop_escape); load $(cut -d' ' -f1 /proc/loadavg)"
done
