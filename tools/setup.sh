#!/bin/sh
# Installs what building, testing and running the show need, from Debian 12's
# packages. Quiet when everything is already there. The only place that names
# packages.
set -e

PACKAGES="
  make g++ cmake pkg-config
  libsdl1.2-compat-dev libsdl-image1.2-dev libvorbis-dev libgl-dev libglu1-mesa-dev
  libpng-dev
  googletest libgtest-dev libbenchmark-dev
  xvfb xdotool ffmpeg
  clang libclang-rt-14-dev
"
# Only for re-making the art and the track from their sources (--media); the
# build uses the rendered files committed under resources/.
MEDIA_PACKAGES="
  librsvg2-bin imagemagick python3-pil python3-numpy fonts-dejavu-core
  fluidsynth fluid-soundfont-gm sox vorbis-tools python3-mido
"
# Only for the Windows build (--windows): the mingw-w64 cross compiler with
# posix threads (std::thread), windres, static zlib for libpng, what building
# the libraries from Debian's source packages needs (tools/windows/deps.sh),
# and Wine with a display of its own for running the result.
WINDOWS_PACKAGES="
  g++-mingw-w64-x86-64-posix gcc-mingw-w64-x86-64-posix binutils-mingw-w64-x86-64
  mingw-w64-tools libz-mingw-w64-dev
  dpkg-dev autoconf automake libtool zip
  wine wine64 xvfb xauth pulseaudio
"
for group in "$@"; do
  case "$group" in
    --media) PACKAGES="$PACKAGES $MEDIA_PACKAGES" ;;
    --windows) PACKAGES="$PACKAGES $WINDOWS_PACKAGES" ;;
    *) echo "setup.sh: unknown group $group (known: --media --windows)" >&2; exit 2 ;;
  esac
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
$SUDO apt-get update -qq
$SUDO apt-get install -y -qq --no-install-recommends $missing >/dev/null
