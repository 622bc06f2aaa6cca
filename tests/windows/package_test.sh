#!/bin/sh
# The zip for Windows users, made twice by tools/windows/package.sh from the
# built program (a second apart, in a folder of the test's own):
#   - both zips are the same bytes;
#   - it holds the program, SDL's DLL, README.txt with Windows line ends and
#     the version, every licence, and the modified SDL's complete source;
#   - the program and the DLL are stripped, and the program needs no DLL
#     but SDL's and the system's (everything else is linked in).
#
#   package_test.sh BUILD DEPS VERSION DATE
set -u
build=$1
deps=$2
version=$3
released=$4
here=$(cd "$(dirname "$0")" && pwd)
package="$here/../../tools/windows/package.sh"
host=x86_64-w64-mingw32
name="vornak-$version-windows"

fail() {
  echo "FAIL: $*" >&2
  exit 1
}

work=$(mktemp -d "${TMPDIR:-/tmp}/vornak-package-test.XXXXXX")
trap 'rm -rf "$work"' EXIT
make_zip() {
  mkdir -p "$work/$1"
  cp "$build/vornak.exe" "$work/$1/"
  sh "$package" "$work/$1" "$deps" "$version" "$released" >/dev/null || fail "package.sh failed"
}
make_zip first
sleep 1.1  # a time written into a file would now differ
make_zip second
zip="$work/first/vornak-windows.zip"
cmp -s "$zip" "$work/second/vornak-windows.zip" || fail "two zips of the same files differ"

unzip -q -d "$work/unpacked" "$zip" || fail "the zip does not unpack"
top=$(ls "$work/unpacked")
[ "$top" = "$name" ] || fail "the zip's one folder is \"$top\", not $name"
dir="$work/unpacked/$name"
for file in vornak.exe libSDL-1-2-0.dll README.txt \
  licenses/VORNAK.txt licenses/SDL/COPYING.txt licenses/SDL/debian-copyright.txt \
  licenses/libpng/LICENSE.txt licenses/libogg/COPYING.txt licenses/libvorbis/COPYING.txt \
  licenses/zlib.txt licenses/mingw-w64.txt licenses/gcc-runtime.txt \
  source/libsdl1.2/sdl1.2-blend-as-sdl2.patch source/libsdl1.2/deps.sh source/libsdl1.2/toolchain.cmake; do
  [ -s "$dir/$file" ] || fail "$file is missing or empty"
done
for pattern in '*.dsc' '*.orig.tar.*' '*.debian.tar.*'; do
  [ -n "$(find "$dir/source/libsdl1.2" -name "$pattern")" ] || fail "SDL's source package has no $pattern"
done
cmp -s "$dir/source/libsdl1.2/sdl1.2-blend-as-sdl2.patch" "$here/../../tools/windows/sdl1.2-blend-as-sdl2.patch" ||
  fail "the patch in the zip is not the one SDL was built with"

grep -q "VORNAK $version for Windows" "$dir/README.txt" || fail "README.txt does not name the version"
[ "$(grep -c "$(printf '\r')\$" "$dir/README.txt")" = "$(wc -l <"$dir/README.txt")" ] ||
  fail "README.txt has lines without Windows line ends"

for binary in vornak.exe libSDL-1-2-0.dll; do
  "$host-objdump" -h "$dir/$binary" | grep -q '\.debug_' && fail "$binary is not stripped"
done
imports=$("$host-objdump" -p "$dir/vornak.exe" | sed -n 's/^[[:space:]]*DLL Name: //p' | tr 'A-Z' 'a-z' | sort)
[ -n "$imports" ] || fail "no imports read from vornak.exe"
for dll in $imports; do
  case "$dll" in
    libsdl-1-2-0.dll | kernel32.dll | user32.dll | gdi32.dll | msvcrt.dll | opengl32.dll | glu32.dll | advapi32.dll) ;;
    *) fail "vornak.exe needs $dll, which neither Windows nor the zip has" ;;
  esac
done
echo "zip $(wc -c <"$zip") bytes, the same twice; vornak.exe imports: $(echo $imports)"
