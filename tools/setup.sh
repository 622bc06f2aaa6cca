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
# Only for the browser build and its tests (--web): Emscripten (clang 14 and
# binaryen; node runs it), the system's Chromium for headless tests, dpkg-dev
# and xz-utils for unpacking the Debian source packages tools/web/deps.sh
# builds with emcc. npm (for the test driver) comes with the machine's nodejs
# where that is NodeSource's; Debian's npm is added only where it is missing.
WEB_PACKAGES="
  emscripten chromium dpkg-dev xz-utils
"
for arg in "$@"; do
  case "$arg" in
    --media) PACKAGES="$PACKAGES $MEDIA_PACKAGES" ;;
    --web)
      PACKAGES="$PACKAGES $WEB_PACKAGES"
      command -v npm >/dev/null 2>&1 || PACKAGES="$PACKAGES npm"
      ;;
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
