#!/bin/sh
# Builds the show for the browser: the libraries from their cache (deps.sh
# builds them when missing), then the show's sources with Emscripten into
# OUT/cmake, and the page into OUT:
#   sh tools/web/build.sh [OUT] [DESKTOP_BUILD]     (defaults: build-web, build)
# DESKTOP_BUILD is where the page's tests find the Linux capture tool.
set -eu
cd "$(dirname "$0")/../.."
out=${1:-build-web}
desktop=${2:-build}
mkdir -p "$out"
out=$(cd "$out" && pwd)
case "$desktop" in /*) ;; *) desktop=$(pwd)/$desktop ;; esac

# Debian's Emscripten needs these to run at all (tools/web/README.md).
export NODE_PATH=/usr/share/nodejs NODE_OPTIONS=--no-experimental-fetch EM_FROZEN_CACHE=1
deps=$(sh tools/web/deps.sh | tail -n 1)
emcmake cmake -S . -B "$out/cmake" -DCMAKE_BUILD_TYPE=Release -DVORNAK_WEB_DEPS="$deps" \
    -DVORNAK_WEB_SITE="$out" -DVORNAK_DESKTOP_BUILD="$desktop" >/dev/null
cmake --build "$out/cmake" -j "${JOBS:-$(nproc)}"
