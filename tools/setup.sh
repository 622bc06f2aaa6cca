#!/bin/sh
# Installs from Debian 12's packages what each kind of work needs, and nothing
# more; quiet when everything is there. The only place that names packages.
#
#   sh tools/setup.sh [GROUP...]     (default: run; --GROUP is the same)
#
#   run     building and running the show (libpulse: its sound server output;
#           XDamage and wayland-client: when its pictures reach the
#           screen, with or without a compositor)
#   test    the tests, the capture tool, the benchmarks, fuzzing, sanitizers;
#           the sound servers they start on null sinks and the shared-memory
#           extension the picture recorder of make bench reads the screen with;
#           the desktops of the live tests and make bench (picom, sway with
#           XWayland, grim, xhost; weston and mutter, on which SDL's wayland
#           driver was tried) and xkbcommon for their keyboard
#   media   re-making the art and the track from their sources (the build uses
#           the rendered files committed under resources/)
#   package the Debian package (make package) and its tests: the capture tool's
#           libpng, CPack's dependency computation (dpkg-shlibdeps), the
#           checkers, and mmdebstrap for the clean Debian root
#   windows the Windows build: the mingw-w64 cross compiler with posix threads
#           (std::thread), windres, static zlib for libpng, what building the
#           libraries from Debian's source packages needs (tools/windows/deps.sh),
#           and Wine with a display of its own for running the result
#   web     the browser build and its tests: Emscripten (clang 14, binaryen; node
#           runs it), the system's Chromium for headless tests, and what
#           unpacking the Debian source packages tools/web/deps.sh builds needs
set -e

group_packages() {
  case "$1" in
    run) echo "
      make g++ cmake pkg-config
      libsdl1.2-compat-dev libsdl-image1.2-dev libvorbis-dev libgl-dev libglu1-mesa-dev libx11-dev
      libxdamage-dev libwayland-dev wayland-protocols libpulse-dev libdbus-1-dev
      libdecor-0-plugin-1-cairo" ;;
    test) echo "
      libpng-dev zlib1g-dev
      googletest libgtest-dev libbenchmark-dev
      evilwm
      xvfb xdotool ffmpeg groff-base python3
      clang libclang-rt-14-dev
      pulseaudio pulseaudio-utils pipewire pipewire-bin pipewire-pulse wireplumber dbus-daemon
      libxext-dev
      picom sway xwayland grim x11-xserver-utils weston mutter
      libxkbcommon-dev" ;;
    media) echo "
      librsvg2-bin imagemagick python3-pil python3-numpy fonts-dejavu-core
      fluidsynth fluid-soundfont-gm sox vorbis-tools python3-mido" ;;
    package) echo "
      libpng-dev dpkg-dev file lintian appstream python3-debian mmdebstrap" ;;
    windows) echo "
      g++-mingw-w64-x86-64-posix gcc-mingw-w64-x86-64-posix binutils-mingw-w64-x86-64
      mingw-w64-tools libz-mingw-w64-dev
      dpkg-dev autoconf automake libtool zip unzip
      wine wine64 xvfb xauth pulseaudio" ;;
    web) echo "
      emscripten chromium dpkg-dev xz-utils"
      # npm (for the test driver) comes with the machine's nodejs where that is
      # NodeSource's; Debian's npm only where there is none.
      command -v npm >/dev/null 2>&1 || echo npm ;;
    *) echo "tools/setup.sh: no group named $1" >&2; exit 2 ;;
  esac
}

[ $# -eq 0 ] && set -- run
PACKAGES=""
for group in "$@"; do
  PACKAGES="$PACKAGES $(group_packages "${group#--}")"
done

missing=""
for p in $PACKAGES; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'ok installed'; then
    missing="$missing $p"
  fi
done
[ -z "$missing" ] && exit 0

echo "Installing:$missing"
SUDO=""
[ "$(id -u)" -eq 0 ] || SUDO=sudo
export DEBIAN_FRONTEND=noninteractive
# Another apt at work (a second checkout's set-up) is waited for, not failed on.
LOCK_WAIT="-o DPkg::Lock::Timeout=900"
$SUDO apt-get $LOCK_WAIT update -qq
$SUDO apt-get $LOCK_WAIT install -y -qq --no-install-recommends $missing >/dev/null
