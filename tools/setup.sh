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
# The sound servers the tests and `make bench` start on null sinks
# (tests/support/sound_server.h), the client library of the audio output and
# of the sound recorder, and the X extensions the picture recorder watches.
SOUND_PACKAGES="
  pulseaudio pulseaudio-utils pipewire pipewire-bin pipewire-pulse wireplumber dbus-daemon
  libpulse-dev libxdamage-dev libxext-dev
"
PACKAGES="$PACKAGES $SOUND_PACKAGES"
# Only for re-making the art and the track from their sources (--media); the
# build uses the rendered files committed under resources/.
MEDIA_PACKAGES="
  librsvg2-bin imagemagick python3-pil python3-numpy fonts-dejavu-core
  fluidsynth fluid-soundfont-gm sox vorbis-tools python3-mido
"
[ "$1" = "--media" ] && PACKAGES="$PACKAGES $MEDIA_PACKAGES"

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
