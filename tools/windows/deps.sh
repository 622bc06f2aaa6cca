#!/bin/sh
# Cross-builds the libraries of the Windows program for x86_64-w64-mingw32
# (posix threads) from Debian 12's source packages, into a folder outside the
# clone named by a hash of this recipe, and prints that folder's path.
#
#   sh tools/windows/deps.sh        # after sh tools/setup.sh --windows
#
# A finished folder is reused as it stands; an unfinished or missing one is
# built again. ${VORNAK_CACHE:-$HOME/.cache/vornak} holds the folders.
#
#   SDL 1.2     LGPL-2.1: shared (bin/libSDL-1-2-0.dll), so that it stays
#               replaceable; patched to blend as SDL2 does (see build_sdl);
#               its Debian source package is kept in share/source/libsdl1.2/
#   libpng      libpng licence, static (with the compiler's static zlib)
#   libogg      BSD-3-Clause, static
#   libvorbis   BSD-3-Clause, static
#   googletest  BSD-3-Clause, static (the unit tests under Wine; GoogleMock,
#               which no test uses, is not built)
# Their licence texts are copied to share/licenses/<package>/.
set -eu

HOST=x86_64-w64-mingw32
CC="$HOST-gcc-posix"
CXX="$HOST-g++-posix"
# Source packages at exact versions: a new version is a new recipe.
PACKAGES="libsdl1.2=1.2.15+dfsg2-8 libpng1.6=1.6.39-2+deb12u5 libogg=1.3.5-3 libvorbis=1.3.7-1 googletest=1.12.1-0.2"
MIRROR="http://deb.debian.org/debian bookworm main"

here=$(cd "$(dirname "$0")" && pwd)
say() { echo "deps: $*" >&2; }

for tool in "$CC" "$CXX" "$HOST-windres" cmake make flock patch dpkg-source autoreconf libtoolize; do
  command -v "$tool" >/dev/null || { say "$tool is missing: run sh tools/setup.sh --windows"; exit 1; }
done

recipe_key() {
  { cat "$here/deps.sh" "$here/toolchain.cmake" "$here"/*.patch; "$CXX" --version | head -n 1; } | sha256sum | cut -c1-16
}

cache_root=${VORNAK_CACHE:-$HOME/.cache/vornak}
prefix="$cache_root/windows-$(recipe_key)"
work="$prefix.work"
mkdir -p "$cache_root"

# One builder at a time per recipe; a second caller waits and then reuses.
exec 9>"$prefix.lock"
flock 9
if [ -f "$prefix/.complete" ]; then
  echo "$prefix"
  exit 0
fi

started=$(date +%s)
jobs=$(nproc)
rm -rf "$prefix" "$work"
mkdir -p "$prefix" "$work/src" "$work/logs"

# Runs a build step with its output in a log, shown only when the step fails.
run_logged() {
  log="$work/logs/$1.log"
  shift
  if ! "$@" >>"$log" 2>&1; then
    say "failed: $* (last lines of $log follow)"
    tail -n 40 "$log" >&2
    exit 1
  fi
}

# --- sources, with an apt configuration of our own (the machine's is untouched)
fetch_sources() {
  apt_dir="$work/apt"
  mkdir -p "$apt_dir/lists/partial" "$apt_dir/cache/archives/partial"
  echo "deb-src $MIRROR" >"$apt_dir/sources.list"
  set -- -o Dir::Etc::SourceList="$apt_dir/sources.list" -o Dir::Etc::SourceParts=/dev/null \
    -o Dir::State::Lists="$apt_dir/lists" -o Dir::Cache="$apt_dir/cache" -o APT::Sandbox::User=root
  run_logged apt apt-get "$@" update
  # shellcheck disable=SC2086
  (cd "$work/src" && run_logged apt apt-get "$@" source $PACKAGES) || {
    say "a pinned source version is no longer served; versions now on the mirror:"
    for p in $PACKAGES; do apt-cache "$@" showsrc "${p%%=*}" | sed -n 's/^Version: /  '"${p%%=*}"' /p' >&2; done
    exit 1
  }
}

source_dir() {
  find "$work/src" -mindepth 1 -maxdepth 1 -type d -name "$1-*" | head -n 1
}

copy_licences() {
  package=$1
  dir=$2
  shift 2
  mkdir -p "$prefix/share/licenses/$package"
  cp "$dir/debian/copyright" "$prefix/share/licenses/$package/copyright"
  for f in "$@"; do cp "$dir/$f" "$prefix/share/licenses/$package/"; done
}

# autotools_build NAME DIR [CONFIGURE_ARGUMENT...]; MAKE_ARGUMENTS go to make.
autotools_build() {
  name=$1
  dir=$2
  shift 2
  (
    cd "$dir"
    run_logged "$name" ./configure --host=$HOST --prefix="$prefix" CC="$CC" CXX="$CXX" \
      CPPFLAGS="-I$prefix/include" LDFLAGS="-L$prefix/lib" PKG_CONFIG_LIBDIR="$prefix/lib/pkgconfig" "$@"
    # shellcheck disable=SC2086
    run_logged "$name" make -j "$jobs" ${MAKE_ARGUMENTS:-}
    # shellcheck disable=SC2086
    run_logged "$name" make install ${MAKE_ARGUMENTS:-}
  )
}

build_ogg() {
  dir=$(source_dir libogg)
  autotools_build libogg "$dir" --disable-shared --enable-static
  copy_licences libogg "$dir" COPYING
}

build_vorbis() {
  dir=$(source_dir libvorbis)
  autotools_build libvorbis "$dir" --disable-shared --enable-static --disable-docs --disable-examples \
    --disable-oggtest --with-ogg="$prefix"
  copy_licences libvorbis "$dir" COPYING
}

build_png() {
  dir=$(source_dir libpng1.6)
  # zlib: the compiler's own static one (libz-mingw-w64-dev). Its programs
  # (pngfix, png-fix-itxt) are not built.
  MAKE_ARGUMENTS="bin_PROGRAMS=" autotools_build libpng "$dir" --disable-shared --enable-static
  copy_licences libpng1.6 "$dir" LICENSE
}

# Configured as Debian does (the same autoreconf, so that Debian's patches to
# configure.in count), then: the DLL, the Win32 drivers, standard output and
# error left alone. libtool's check of dependent libraries would refuse the
# DLL because of the static libdxguid.a, hence pass_all.
#
# sdl1.2-blend-as-sdl2.patch: the Linux build draws through sdl12-compat and
# SDL 2.26, whose per-pixel-alpha blits round differently from SDL 1.2.15's
# (1.2 gives one level more on most blended channels). The patch gives SDL 1.2
# SDL2's two 32-bit blitters, so both builds draw identical frames.
build_sdl() {
  dir=$(source_dir libsdl1.2)
  (
    cd "$dir"
    run_logged libsdl1.2 patch -p1 -i "$here/sdl1.2-blend-as-sdl2.patch"
    export AUTOHEADER=true LIBTOOLIZE="libtoolize -fi"
    export ACLOCAL="aclocal --force --install -I /usr/share/aclocal/ -I acinclude"
    run_logged libsdl1.2 autoreconf -f -i
  )
  autotools_build libsdl1.2 "$dir" --enable-shared --disable-static --disable-rpath --disable-stdio-redirect \
    lt_cv_deplibs_check_method=pass_all
  copy_licences libsdl1.2 "$dir" COPYING
  cp "$here/sdl1.2-blend-as-sdl2.patch" "$prefix/share/licenses/libsdl1.2/"
  # The DLL is a modified LGPL library: its source travels with it (the zip
  # for Windows users holds these, the patch and this script).
  mkdir -p "$prefix/share/source/libsdl1.2"
  cp "$work/src"/libsdl1.2_* "$prefix/share/source/libsdl1.2/"
}

build_googletest() {
  dir=$(source_dir googletest)
  run_logged googletest cmake -S "$dir" -B "$work/googletest-build" -DCMAKE_TOOLCHAIN_FILE="$here/toolchain.cmake" \
    -DCMAKE_BUILD_TYPE=Release -DCMAKE_INSTALL_PREFIX="$prefix" -DBUILD_SHARED_LIBS=OFF -DBUILD_GMOCK=OFF \
    -DINSTALL_GTEST=ON
  run_logged googletest cmake --build "$work/googletest-build" -j "$jobs"
  run_logged googletest cmake --install "$work/googletest-build"
  copy_licences googletest "$dir" LICENSE
}

step() {
  t0=$(date +%s)
  "$@"
  say "$1 done in $(($(date +%s) - t0)) s"
}

# Runs each chain of steps (one argument, its steps separated by spaces) side
# by side: a configure script keeps one processor busy and leaves the others
# to the next library. Fails when any chain does.
side_by_side() {
  pids=""
  for chain in "$@"; do
    # shellcheck disable=SC2086
    (for s in $chain; do step "$s"; done) &
    pids="$pids $!"
  done
  ok=1
  for pid in $pids; do wait "$pid" || ok=0; done
  [ "$ok" = 1 ]
}

say "building the Windows libraries into $prefix (takes a while once; the log is in $work/logs)"
step fetch_sources
# libvorbis builds on libogg; the others on nothing of each other.
side_by_side "build_ogg build_vorbis" build_png build_sdl build_googletest
echo "$PACKAGES" | tr ' ' '\n' >"$prefix/VERSIONS.txt"
"$CXX" --version | head -n 1 >>"$prefix/VERSIONS.txt"
rm -rf "$work"
touch "$prefix/.complete"
say "built in $(($(date +%s) - started)) s"
echo "$prefix"
