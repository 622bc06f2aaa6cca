#!/bin/sh
# Live tests of the Windows program under Wine, each on an Xvfb display of its
# own, in a Wine prefix made once for them (ctest runs them one at a time):
#
#   live_test.sh prefix DIR                 makes the prefix DIR/prefix
#   live_test.sh remove-prefix DIR          removes it again
#   live_test.sh show DIR BUILD CAPTURE     the program BUILD/vornak.exe starts
#       and draws the first scene; its picture, taken while Return is held,
#       equals the Linux capture tool's (CAPTURE) frames of the moments Return
#       reported, wherever those frames do not move; Return's lines come
#       through OutputDebugStringA; Escape ends the program with status 0
#   live_test.sh no-display DIR BUILD       without a display (none named, or
#       one whose server is gone) the program ends with status 1 and
#       "Unable to open SDL: ..."
#   live_test.sh display DIR                the display xvfb_start gives keeps
#       what a client set once that client has left (it does not reset)
#
# Time bounds here are wide (a loaded machine); the figures are printed, and
# tools/windows/measure.sh measures them against the targets. The program is
# started once: a start without a window fails with Wine's error lines. (A
# display that reset whenever its last client left refused Wine's explorer.exe
# now and then, and the program ended at once with "Couldn't create window";
# wine_env.sh says more.)
set -u
here=$(cd "$(dirname "$0")" && pwd)
. "$here/../../tools/windows/wine_env.sh"
wine_fixed_layout "$0" "$@"

step=$1
dir=$2
export WINEPREFIX="$dir/prefix"
export WINEDEBUG=-all,+debugstr

kWindowWaitSteps=1200    # of 0.05 s: 60 s for the window to appear
kEndWaitSteps=3000       # of 0.01 s: 30 s for the program to end
kWidth=800
kHeight=600
# Music time at which Return goes down for the picture, seconds: the
# creature has ended its spiral (20.68 s) and rests between the beats at
# 21.33 (its jolt ends 0.15 s later) and 22.62; the hold lasts about 0.6 s.
kShotMusicTime=21.6

fail() {
  echo "FAIL: $*" >&2
  exit 1
}
now() { date +%s.%N; }
since() { awk -v a="$1" -v b="$(now)" 'BEGIN {printf "%.2f", b - a}'; }

pid=
cleanup() {
  [ -n "$pid" ] && kill "$pid" 2>/dev/null
  wine_prefix_stop
  xvfb_stop
}

# Starts BUILD/vornak.exe on $DISPLAY and waits for its window; sets pid.
# Wine's error lines go with the program's standard error; both its streams
# are shown if it ends without a window.
start_show() {
  build=$1
  launched=$(now)
  (cd "$build" && WINEDEBUG=-all,err+all,+debugstr exec wine vornak.exe) >"$work/out" 2>"$work/err" &
  pid=$!
  for _ in $(seq "$kWindowWaitSteps"); do
    window=$(xdotool search --name "VORNAK" 2>/dev/null | head -n 1)
    if [ -n "$window" ]; then
      echo "window after $(since "$launched") s"
      return 0
    fi
    kill -0 "$pid" 2>/dev/null || break
    sleep 0.05
  done
  kill -0 "$pid" 2>/dev/null && fail "no window $((kWindowWaitSteps / 20)) s after the start"
  wait "$pid"
  status=$?
  pid=
  { cat "$work/out"; grep -v debugstr "$work/err"; } >&2
  fail "no window: the program ended with status $status"
}

# Waits for the program to end; sets status.
wait_for_end() {
  for _ in $(seq "$kEndWaitSteps"); do
    kill -0 "$pid" 2>/dev/null || break
    sleep 0.01
  done
  kill -0 "$pid" 2>/dev/null && fail "still running $((kEndWaitSteps / 100)) s after Escape"
  wait "$pid"
  status=$?
  pid=
}

# The music times of Return's lines as OutputDebugStringA printed them.
return_times() {
  sed -n 's/.*OutputDebugStringA "scene: [0-9]*, next pos: \([0-9.]*\)\\n"$/\1/p' "$work/err" | tr -d '\r'
}

grab_screen() {
  ffmpeg -loglevel error -f x11grab -video_size "${kWidth}x${kHeight}" -i "$DISPLAY" -frames:v 1 \
    -f rawvideo -pix_fmt rgb24 -y "$1"
}

# Holds Return for twice $1 seconds (running $3 in the middle, if given); the
# music times of the lines it printed go to $2, and the time it was let go
# to `released`.
hold_return() {
  before=$(return_times | wc -l)
  xdotool keydown Return
  sleep "$1"
  [ -n "${3:-}" ] && "$3"
  sleep "$1"
  xdotool keyup Return
  released=$(now)
  sleep 0.3
  return_times | tail -n +"$((before + 1))" >"$2"
}

take_shot() {
  grab_screen "$work/shot.rgb" || fail "no screenshot"
}

test_show() {
  build=$1
  capture=$2
  [ -x "$capture" ] || fail "the Linux capture tool $capture is not built (make test-windows builds it)"
  work="$dir/show"
  rm -rf "$work"
  mkdir -p "$work/frames"
  trap cleanup EXIT
  xvfb_start || fail "Xvfb did not start"
  start_show "$build"

  # Return held a moment tells the music time; the picture is taken, with
  # Return held again, when the creature rests on the logo between two beats,
  # its soft edges blended onto the logo and the white.
  sleep 2
  hold_return 0.1 "$work/sync-times"
  reported=$(tail -n 1 "$work/sync-times")
  echo "Return held: $(wc -l <"$work/sync-times") lines through OutputDebugStringA, the last at music $reported s"
  [ -n "$reported" ] || { cat "$work/err" >&2; fail "Return's lines do not come through OutputDebugStringA"; }
  grep -q "OutputDebugStringA \"scene: 0, " "$work/err" || fail "Return's lines are not of the first scene"
  sleep "$(awk -v t="$reported" -v s="$(since "$released")" -v at="$kShotMusicTime" \
    'BEGIN {w = at - t - s; print (w > 0 ? w : 0)}')"
  hold_return 0.2 "$work/times" take_shot
  echo "picture taken with Return held: music $(head -n 1 "$work/times") .. $(tail -n 1 "$work/times") s"
  [ -s "$work/times" ] || fail "no Return lines around the picture"

  escaped=$(now)
  xdotool keydown Escape
  wait_for_end
  echo "Escape to the end of the process: $(since "$escaped") s, status $status"
  xdotool keyup Escape 2>/dev/null
  [ "$status" = 0 ] || fail "Escape ended the program with status $status"

  # The capture tool's frames of the moments Return reported, a few on each
  # side to spare: the picture on screen was drawn at one of them.
  from=$(awk 'NR == 1 {t = $1 - 0.05; print (t < 0 ? 0 : t)}' "$work/times")
  to=$(tail -n 1 "$work/times" | awk '{print $1 + 0.05}')
  "$capture" --frames "$work/frames" --fps 60 --from "$from" --to "$to" --quiet || fail "the capture tool failed"
  ffmpeg -loglevel error -pattern_type glob -i "$work/frames/frame-*.png" -f rawvideo -pix_fmt rgb24 \
    -y "$work/frames.rgb" || fail "the capture tool's frames do not convert"
  result=$(cd "$build" && wine vornak-still-pixels.exe "$work/shot.rgb" "$work/frames.rgb" "$kWidth" "$kHeight" | tr -d '\r')
  echo "compared with the capture tool's frames from $from to $to s: $result"
  set -- $result
  [ "${1:-}" = frames ] || fail "the comparison did not run"
  still=$4 drawn=$6 differing=$8
  [ "$differing" -eq 0 ] || fail "the picture differs from the Linux frames where they stand still"
  [ "$still" -ge $((kWidth * kHeight / 2)) ] || fail "too little of the picture stands still to compare"
  [ "$drawn" -ge 5000 ] || fail "the still part is mostly background: nothing drawn was compared"
}

# One run without a usable display: status 1 and the one line.
expect_no_display() {
  name=$1
  shift
  (cd "$build" && exec env "$@" wine vornak.exe) >"$work/out" 2>"$work/err"
  status=$?
  wine_prefix_stop  # the next program starts a session of its own
  message=$(grep -v debugstr "$work/err" | tr -d '\r')
  echo "$name: status $status, \"$message\""
  [ "$status" = 1 ] || fail "$name: status $status"
  [ "$(printf '%s\n' "$message" | wc -l)" = 1 ] || fail "$name: more than one line"
  case "$message" in
    "Unable to open SDL: "?*) ;;
    *) fail "$name: the message is not \"Unable to open SDL: ...\"" ;;
  esac
}

test_no_display() {
  build=$1
  work="$dir/no-display"
  rm -rf "$work"
  mkdir -p "$work"
  trap cleanup EXIT
  expect_no_display "no display named" -u DISPLAY
  xvfb_start || fail "Xvfb did not start"
  gone=$DISPLAY
  xvfb_stop
  expect_no_display "the display's server gone" DISPLAY="$gone"
}

# The display keeps a setting that a client made after that client has gone:
# a server that reset when its last client left would be back at its default
# screen-saver timeout (600 s), or refuse the second client.
test_display() {
  trap xvfb_stop EXIT  # the prefix may be in use by another step: left alone
  xvfb_start || fail "Xvfb did not start"
  xset s 4321 || fail "xset could not set the screen saver's timeout"
  saver=$(xset q | sed -n 's/^ *timeout: *\([0-9]*\) .*/\1/p')
  echo "the screen saver's timeout after the client that set it left: ${saver:-none}"
  [ "$saver" = 4321 ] || fail "the display reset when its last client left"
}

case "$step" in
  prefix)
    rm -rf "$dir/prefix"
    mkdir -p "$dir"
    t=$(now)
    DISPLAY= wine_prefix_create "$dir/prefix" || fail "no Wine prefix"
    echo "prefix made in $(since "$t") s"
    ;;
  remove-prefix) rm -rf "$dir/prefix" ;;
  show) test_show "$3" "$4" ;;
  no-display) test_no_display "$3" ;;
  display) test_display ;;
  *) fail "no step named $step" ;;
esac
