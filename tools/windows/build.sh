#!/bin/sh
# Cross-builds the Windows program on Debian: the libraries (deps.sh, cached
# outside the clone), then CMake with the mingw-w64 toolchain.
#
#   sh tools/windows/build.sh BUILD [TARGET...]   (after sh tools/setup.sh windows)
#
# Without targets: the program (BUILD/vornak.exe, SDL's DLL beside it).
set -eu
here=$(cd "$(dirname "$0")" && pwd)
root=$(cd "$here/../.." && pwd)
build=$1
shift
[ $# -gt 0 ] || set -- vornak
deps=$(sh "$here/deps.sh")
# Libraries of another recipe: the configuration found theirs, so it starts
# afresh (the compiled objects stay).
fresh=
[ "$(cat "$build/windows-deps.txt" 2>/dev/null)" = "$deps" ] || fresh=--fresh
cmake $fresh -S "$root" -B "$build" -DCMAKE_TOOLCHAIN_FILE="$here/toolchain.cmake" -DVORNAK_WINDOWS_DEPS="$deps" \
  -DCMAKE_BUILD_TYPE="${CMAKE_BUILD_TYPE:-RelWithDebInfo}" >/dev/null
echo "$deps" >"$build/windows-deps.txt"
for target in "$@"; do
  cmake --build "$build" -j "$(nproc)" --target "$target"
done
