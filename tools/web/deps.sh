#!/bin/sh
# Builds with Emscripten the parts of the libraries the browser build links,
# from Debian 12's source packages, into a cache folder outside the clone:
#   ${VORNAK_CACHE:-$HOME/.cache/vornak}/web-<hash of this recipe and of emcc>
# A warm cache is reused as it is; a missing one is built (about a minute on
# two cores, most of it fetching). Prints the folder (its include/ and lib/) on
# the last line, and each step's time on standard error.
#
# Sources come through a private apt configuration (its own sources list,
# lists and cache under the cache root); the machine's apt sources are not
# touched. The versions are pinned so that the key names what is inside; when
# Debian stops serving one, the fetch fails and the pin below must be raised.
# libsdl2 is pinned to the version the desktop program runs on, since the
# browser build blits with its code; sdl2-wasm-simd.patch makes its two
# hottest loops four pixels wide, with the same arithmetic.
#
# No configure script or CMake runs: under Emscripten each of their checks is a
# compile and link through emcc, minutes per library. Each library's own
# sources are compiled straight with the flags its configure chose for this
# compiler, its generated header written as configure writes it here; the
# program, tests, examples and documentation are not built, nor the parts of
# SDL 2 the page does not link (it uses surfaces, blitters, pixel formats, the
# BMP loader and memory streams; the page has its own sound, events and canvas).
set -eu

PACKAGES="libogg=1.3.5-3 libvorbis=1.3.7-1 zlib=1:1.2.13.dfsg-1 libpng1.6=1.6.39-2+deb12u5 libsdl2=2.26.5+dfsg-1"
MIRROR="http://deb.debian.org/debian bookworm main"

# Debian's emscripten 3.1.6 needs these three to run at all (see docs: acorn
# lives in Debian's node path; node 20's fetch breaks its tools; emcc itself
# runs node).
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
mkdir -p "$work/apt/lists/partial" "$work/apt/cache/archives/partial" "$work/src" "$work/obj" \
    "$prefix/include" "$prefix/lib"
start=$(date +%s)
jobs=$(nproc)
log="$work/build.log"

step()  # runs a build step quietly, showing its log when it fails, and its time
{
    name=$1
    shift
    t0=$(date +%s)
    # Not in a condition, so that set -e stops the step at its first failure.
    set +e
    ( set -e; "$@" ) >>"$log" 2>&1
    status=$?
    set -e
    if [ "$status" -ne 0 ]; then
        tail -n 40 "$log" >&2
        echo "deps.sh: $name failed; whole log in $log" >&2
        exit 1
    fi
    echo "  $name: $(($(date +%s) - t0)) s" >&2
}

# Private apt: deb-src lines for the machine's own mirror only.
echo "deb-src $MIRROR" >"$work/apt/sources.list"
apt_private()
{
    apt-get -q -o Dir::Etc::SourceList="$work/apt/sources.list" -o Dir::Etc::SourceParts=/dev/null \
        -o Dir::State::Lists="$work/apt/lists" -o Dir::Cache="$work/apt/cache" \
        -o APT::Sandbox::User=root "$@"
}
fetch()
{
    apt_private update
    (cd "$work/src" && apt_private source $PACKAGES) ||
        { echo "deps.sh: fetching $PACKAGES failed" >&2; exit 1; }
}

source_dir()  # the unpacked tree of a source package, by its directory prefix
{
    find "$work/src" -maxdepth 1 -type d -name "$1-*" | head -n 1
}

# compile LIBRARY DIR FLAGS FILE...: the C files (relative to DIR) compiled
# `jobs` at a time into $prefix/lib/libLIBRARY.a.
compile()
{
    objects="$work/obj/$1"
    mkdir -p "$objects"
    (
        cd "$2"
        flags=$3
        shift 3
        printf '%s\n' "$@" | xargs -P "$jobs" -I '{}' \
            sh -c 'echo "emcc $1"; emcc $2 -c "$1" -o "$3/$(echo "$1" | tr / _).o"' sh '{}' "$flags" "$objects"
    )
    emar rcs "$prefix/lib/lib$1.a" "$objects"/*.o
}

# The flags each configure chose for emcc: libogg's and libvorbis's own
# optimisation and maths flags (the last -O2 is the caller's, which wins),
# zlib's large-file and visibility defines, libpng's defaults.
OGG_FLAGS="-O2 -Wall -ffast-math -fsigned-char"
VORBIS_FLAGS="-O2 -ffast-math -fsigned-char -D_REENTRANT -DUSE_MEMORY_H -DHAVE_ALLOCA_H=1"
ZLIB_FLAGS="-O2 -D_LARGEFILE64_SOURCE=1 -DHAVE_HIDDEN"
PNG_FLAGS="-O2"
# SDL 2: its own configuration for Emscripten (SDL_config_emscripten.h) less
# the subsystems the page does not use, with WebAssembly SIMD for the patch.
SDL2_FLAGS="-O2 -msimd128 -DNDEBUG -D_GNU_SOURCE=1"
# What the page's calls (platform/sdl12_web/sdl2_bridge.c) pull out of a whole
# build of SDL 2 (the linker's --trace): surfaces, pixel formats, blitters,
# fills, the BMP loader, memory streams, and what they call (errors, hints,
# logging, the C library's stand-ins, the generic thread stand-ins).
SDL2_SOURCES="
    src/SDL_error.c src/SDL_hints.c src/SDL_list.c src/SDL_log.c
    src/atomic/SDL_atomic.c src/atomic/SDL_spinlock.c src/cpuinfo/SDL_cpuinfo.c src/file/SDL_rwops.c
    src/stdlib/SDL_getenv.c src/stdlib/SDL_malloc.c src/stdlib/SDL_stdlib.c src/stdlib/SDL_string.c
    src/thread/SDL_thread.c src/thread/generic/SDL_sysmutex.c src/thread/generic/SDL_syssem.c
    src/thread/generic/SDL_systhread.c src/thread/generic/SDL_systls.c src/timer/unix/SDL_systimer.c
    src/video/SDL_RLEaccel.c src/video/SDL_blit.c src/video/SDL_blit_0.c src/video/SDL_blit_1.c
    src/video/SDL_blit_A.c src/video/SDL_blit_N.c src/video/SDL_blit_auto.c src/video/SDL_blit_copy.c
    src/video/SDL_blit_slow.c src/video/SDL_bmp.c src/video/SDL_fillrect.c src/video/SDL_pixels.c
    src/video/SDL_rect.c src/video/SDL_stretch.c src/video/SDL_surface.c src/video/SDL_yuv.c
    src/video/yuv2rgb/yuv_rgb.c"

build_ogg()
{
    dir=$(source_dir libogg)
    mkdir -p "$prefix/include/ogg"
    sed -e 's/@INCLUDE_INTTYPES_H@/1/; s/@INCLUDE_STDINT_H@/1/; s/@INCLUDE_SYS_TYPES_H@/1/' \
        -e 's/@SIZE16@/int16_t/; s/@USIZE16@/uint16_t/; s/@SIZE32@/int32_t/; s/@USIZE32@/uint32_t/' \
        -e 's/@SIZE64@/int64_t/; s/@USIZE64@/uint64_t/' \
        "$dir/include/ogg/config_types.h.in" >"$prefix/include/ogg/config_types.h"
    cp "$dir/include/ogg/ogg.h" "$dir/include/ogg/os_types.h" "$prefix/include/ogg/"
    compile ogg "$dir/src" "$OGG_FLAGS -I$prefix/include" framing.c bitwise.c
}

build_vorbis()
{
    dir=$(source_dir libvorbis)
    mkdir -p "$prefix/include/vorbis"
    cp "$dir/include/vorbis/codec.h" "$dir/include/vorbis/vorbisfile.h" "$prefix/include/vorbis/"
    compile vorbis "$dir/lib" "$VORBIS_FLAGS -I. -I$dir/include -I$prefix/include" \
        mdct.c smallft.c block.c envelope.c window.c lsp.c lpc.c analysis.c synthesis.c psy.c info.c \
        floor1.c floor0.c res0.c mapping0.c registry.c codebook.c sharedbook.c lookup.c bitrate.c
    compile vorbisfile "$dir/lib" "$VORBIS_FLAGS -I. -I$dir/include -I$prefix/include" vorbisfile.c
}

build_zlib()
{
    dir=$(source_dir zlib)
    cp "$dir/zlib.h" "$dir/zconf.h" "$prefix/include/"
    compile z "$dir" "$ZLIB_FLAGS" adler32.c crc32.c deflate.c infback.c inffast.c inflate.c inftrees.c \
        trees.c zutil.c compress.c uncompr.c gzclose.c gzlib.c gzread.c gzwrite.c
}

build_png()
{
    dir=$(source_dir libpng1.6)
    cp "$dir/scripts/pnglibconf.h.prebuilt" "$prefix/include/pnglibconf.h"
    cp "$dir/png.h" "$dir/pngconf.h" "$prefix/include/"
    compile png16 "$dir" "$PNG_FLAGS -I$prefix/include" png.c pngerror.c pngget.c pngmem.c pngpread.c \
        pngread.c pngrio.c pngrtran.c pngrutil.c pngset.c pngtrans.c pngwio.c pngwrite.c pngwtran.c pngwutil.c
}

build_sdl2()
{
    dir=$(source_dir libsdl2)
    patch -d "$dir" -p1 <"$here/sdl2-wasm-simd.patch"
    mkdir -p "$prefix/include/SDL2"
    cp "$dir"/include/*.h "$prefix/include/SDL2/"
    compile SDL2 "$dir" "$SDL2_FLAGS -I$dir/include -I$dir/src" $SDL2_SOURCES
}

echo "deps.sh: building the browser's libraries into $prefix" >&2
step "fetching the sources" fetch
step libogg build_ogg
step libvorbis build_vorbis
step zlib build_zlib
step libpng build_png
step SDL2 build_sdl2

# The exact sources and versions, for the record.
ls "$work/src"/*.dsc | xargs -n 1 basename >"$prefix/sources.txt"
echo "$(($(date +%s) - start)) s" >"$prefix/build-seconds.txt"
touch "$prefix/.complete"
rm -rf "$work"
echo "deps.sh: built in $(cat "$prefix/build-seconds.txt")" >&2
echo "$prefix"
