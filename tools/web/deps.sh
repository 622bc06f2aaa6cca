#!/bin/sh
# Builds with Emscripten the libraries the browser build links, from Debian 12's
# source packages, into a cache folder outside the clone:
#   ${VORNAK_CACHE:-$HOME/.cache/vornak}/web-<hash of this recipe and of emcc>
# A warm cache is reused as it is; a missing one is built (about 4 minutes on
# two cores). Prints the folder (its include/ and lib/) on the last line.
#
# Sources come through a private apt configuration (its own sources list,
# lists and cache under the cache root); the machine's apt sources are not
# touched. The versions are pinned so that the key names what is inside; when
# Debian stops serving one, the fetch fails and the pin below must be raised.
# libsdl2 is pinned to the version the desktop program runs on, since the
# browser build blits with its code; sdl2-wasm-simd.patch makes its two
# hottest loops four pixels wide, with the same arithmetic.
set -eu

PACKAGES="libogg=1.3.5-3 libvorbis=1.3.7-1 zlib=1:1.2.13.dfsg-1 libpng1.6=1.6.39-2+deb12u5 libsdl2=2.26.5+dfsg-1"
MIRROR="http://deb.debian.org/debian bookworm main"

# Debian's emscripten 3.1.6 needs these three to run at all (see docs: acorn
# lives in Debian's node path; configure's test programs fail under node 20's
# fetch; emcc itself runs node).
export NODE_PATH=/usr/share/nodejs
export NODE_OPTIONS=--no-experimental-fetch
export EM_FROZEN_CACHE=1

here=$(cd "$(dirname "$0")" && pwd)
recipe_key()
{
    { cat "$0" "$here/sdl2-wasm-simd.patch"; emcc --version | head -n 1; } | sha256sum | cut -c1-16
}

cache_root=${VORNAK_CACHE:-$HOME/.cache/vornak}
prefix="$cache_root/web-$(recipe_key)"
if [ -f "$prefix/.complete" ]; then
    echo "$prefix"
    exit 0
fi

mkdir -p "$cache_root"
exec 9>"$prefix.lock"
flock 9
if [ -f "$prefix/.complete" ]; then  # built by another run while we waited
    echo "$prefix"
    exit 0
fi

work="$prefix.work"
rm -rf "$work" "$prefix"
mkdir -p "$work/apt/lists/partial" "$work/apt/cache/archives/partial" "$work/src" "$prefix"
start=$(date +%s)
jobs=$(nproc)

# Private apt: deb-src lines for the machine's own mirror only.
echo "deb-src $MIRROR" >"$work/apt/sources.list"
apt_private()
{
    apt-get -q -o Dir::Etc::SourceList="$work/apt/sources.list" -o Dir::Etc::SourceParts=/dev/null \
        -o Dir::State::Lists="$work/apt/lists" -o Dir::Cache="$work/apt/cache" \
        -o APT::Sandbox::User=root "$@"
}
apt_private update >/dev/null
(cd "$work/src" && apt_private source $PACKAGES >"$work/fetch.log" 2>&1) ||
    { cat "$work/fetch.log" >&2; echo "deps.sh: fetching $PACKAGES failed" >&2; exit 1; }

source_dir()  # the unpacked tree of a source package, by its directory prefix
{
    find "$work/src" -maxdepth 1 -type d -name "$1-*" | head -n 1
}

log="$work/build.log"
step()  # runs a build step quietly, showing its log when it fails
{
    echo "  $1" >&2
    shift
    # Not in a condition, so that set -e stops the step at its first failure.
    set +e
    ( set -e; "$@" ) >>"$log" 2>&1
    status=$?
    set -e
    if [ "$status" -ne 0 ]; then
        tail -n 40 "$log" >&2
        echo "deps.sh: failed; whole log in $log" >&2
        exit 1
    fi
}

export CFLAGS="-O2"
export PKG_CONFIG_PATH="$prefix/lib/pkgconfig"

# Old config.sub files reject wasm32-unknown-emscripten: configure is run
# without --host and finds emcc through CC.
build_autotools()
{
    cd "$1"
    emconfigure ./configure --prefix="$prefix" --disable-shared --enable-static \
        CPPFLAGS="-I$prefix/include" LDFLAGS="-L$prefix/lib" $2
    emmake make -j "$jobs"
    emmake make install
}

build_zlib()
{
    cd "$(source_dir zlib)"
    CHOST= emconfigure ./configure --prefix="$prefix" --static
    emmake make -j "$jobs" libz.a
    emmake make install
}

build_sdl2()
{
    patch -d "$(source_dir libsdl2)" -p1 <"$here/sdl2-wasm-simd.patch"
    mkdir -p "$work/sdl2-build"
    cd "$work/sdl2-build"
    export CFLAGS="$CFLAGS -msimd128"
    # Only the surfaces, blitters, pixel formats, BMP loader and memory
    # streams are used; the browser build has its own page, sound and events.
    emcmake cmake "$(source_dir libsdl2)" -DCMAKE_BUILD_TYPE=Release -DCMAKE_INSTALL_PREFIX="$prefix" \
        -DSDL_SHARED=OFF -DSDL_STATIC=ON -DSDL_TEST=OFF -DSDL_PTHREADS=OFF -DSDL_THREADS=OFF \
        -DSDL_AUDIO=OFF -DSDL_JOYSTICK=OFF -DSDL_HAPTIC=OFF -DSDL_SENSOR=OFF -DSDL_HIDAPI=OFF \
        -DSDL_POWER=OFF -DSDL_LOCALE=OFF -DSDL_MISC=OFF -DSDL_FILESYSTEM=OFF -DSDL_OPENGLES=OFF
    emmake make -j "$jobs"
    emmake make install
}

echo "deps.sh: building the browser's libraries into $prefix" >&2
step "libogg" build_autotools "$(source_dir libogg)" ""
step "libvorbis" build_autotools "$(source_dir libvorbis)" "--disable-oggtest --disable-docs --disable-examples"
step "zlib" build_zlib
step "libpng" build_autotools "$(source_dir libpng1.6)" "--disable-tools --disable-tests"
step "SDL2" build_sdl2

# The exact sources and versions, for the record.
ls "$work/src"/*.dsc | xargs -n 1 basename >"$prefix/sources.txt"
echo "$(($(date +%s) - start)) s" >"$prefix/build-seconds.txt"
touch "$prefix/.complete"
rm -rf "$work"
echo "deps.sh: built in $(cat "$prefix/build-seconds.txt")" >&2
echo "$prefix"
