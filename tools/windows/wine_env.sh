# Wine for the Windows build's tests, every part private to the caller: a Wine
# prefix of its own (so its own wineserver), an Xvfb display of its own, a
# PulseAudio server of its own playing into a null sink. Source it, then:
#
#   wine_prefix_create DIR   makes a 64-bit prefix in DIR and exports WINEPREFIX;
#                            windows are unmanaged (no window manager here: a
#                            managed window makes each close wait about 2.4 s)
#   wine_prefix_stop         ends every Wine process of that prefix and its server
#                            (wineserver -k, then -w: the next program starts a
#                            new session, never the ending one)
#   (the stop functions succeed under set -e whether or not there is anything to stop)
#   xvfb_start / xvfb_stop   a free display (DISPLAY, XVFB_PID) that never resets
#   pulse_start DIR / pulse_stop   PulseAudio on a null sink, its socket in DIR
#                            (PULSE_SERVER, PULSE_PID)
#
# A prefix belongs to one caller at a time: wineserver -k ends everything in
# it, and the first program of a session fixes the display for the ones after
# it (a window asked for after a display-less run fails with "no driver could
# be loaded" while that session lives).
#
# Xvfb runs with -noreset. Without it the server resets each time its last
# client leaves, and closes a connection it has just accepted while doing so:
# the client's XOpenDisplay fails. The callers poll for a window with xdotool,
# one short connection each, so the server was left without clients many times
# a second; when Wine's explorer.exe, the session's first X client, connected
# at such a moment, it could not load winex11.drv ("Make sure that your X
# server is running ...") and every window of that session failed ("no driver
# could be loaded"; SDL: "Couldn't create window").
#
# Wine's messages: WINEDEBUG=-all silences them; WINEDEBUG=-all,+debugstr
# shows only what OutputDebugStringA prints, as lines
#   0024:warn:debugstr:OutputDebugStringA "text\n"
# on standard error.

WINE_REG_X11='HKCU\Software\Wine\X11 Driver'

# Debian's Wine has no preloader, so its loader maps the first thread's shared
# data at a fixed address that the randomised address space now and then holds
# already; that start dies at once ("failed to map the shared user data:
# c0000018", 1 start in 3000 here). A script that runs Wine calls
# wine_fixed_layout "$0" "$@" first: it runs again with the address space laid
# out the same every time (setarch -R), and so does every Wine process it
# starts (0 in 3000).
wine_fixed_layout() {
  [ $((0x$(cat /proc/self/personality) & 0x40000)) -ne 0 ] && return 0
  _script=$1
  shift
  exec setarch "$(uname -m)" -R sh "$_script" "$@"
}

wine_prefix_create() {
  WINEPREFIX=$1
  WINEARCH=win64
  export WINEPREFIX WINEARCH
  [ -n "${WINEDEBUG:-}" ] || export WINEDEBUG=-all
  mkdir -p "$WINEPREFIX"
  # No Mono or Gecko: nothing here needs them, and asking for them opens dialogs.
  WINEDLLOVERRIDES="mscoree,mshtml=" DISPLAY= wine wineboot --init >/dev/null 2>&1 || return 1
  wine reg add "$WINE_REG_X11" /v Managed /t REG_SZ /d N /f >/dev/null 2>&1 || return 1
  # The session that made the prefix has no display; end it so that the next
  # program starts one with the caller's DISPLAY.
  wineserver -w
}

wine_prefix_stop() {
  if [ -n "${WINEPREFIX:-}" ]; then
    wineserver -k 2>/dev/null || :
    wineserver -w 2>/dev/null || :
  fi
}

xvfb_start() {
  _fifo=$(mktemp -u)
  mkfifo "$_fifo"
  Xvfb -displayfd 3 -screen 0 800x600x24 -nolisten tcp -noreset 3>"$_fifo" >/dev/null 2>&1 &
  XVFB_PID=$!
  read -r _number <"$_fifo"
  rm -f "$_fifo"
  [ -n "$_number" ] || { echo "xvfb_start: Xvfb did not start" >&2; return 1; }
  DISPLAY=":$_number"
  export DISPLAY XVFB_PID
}

xvfb_stop() {
  if [ -n "${XVFB_PID:-}" ]; then kill "$XVFB_PID" 2>/dev/null && wait "$XVFB_PID" 2>/dev/null || :; fi
  XVFB_PID=
}

pulse_start() {
  _dir=$1
  mkdir -p "$_dir/runtime"
  XDG_RUNTIME_DIR="$_dir/runtime" PULSE_RUNTIME_PATH="$_dir/runtime" \
    pulseaudio -n --daemonize=no --exit-idle-time=-1 --use-pid-file=no --disallow-exit \
    -L module-null-sink -L "module-native-protocol-unix socket=$_dir/pulse.sock auth-anonymous=1" \
    >"$_dir/pulse.log" 2>&1 &
  PULSE_PID=$!
  PULSE_SERVER="unix:$_dir/pulse.sock"
  export PULSE_SERVER PULSE_PID
  for _i in $(seq 100); do
    pactl info >/dev/null 2>&1 && return 0
    kill -0 "$PULSE_PID" 2>/dev/null || break
    sleep 0.1
  done
  echo "pulse_start: PulseAudio did not start (see $_dir/pulse.log)" >&2
  return 1
}

pulse_stop() {
  if [ -n "${PULSE_PID:-}" ]; then kill "$PULSE_PID" 2>/dev/null && wait "$PULSE_PID" 2>/dev/null || :; fi
  PULSE_PID=
}
