#!/bin/sh
# Packs the Windows program for its users: BUILD/vornak-windows.zip, one folder
# vornak-VERSION-windows/ holding vornak.exe, SDL's DLL, README.txt, every
# licence (licenses/) and the source of the modified SDL (source/libsdl1.2/).
#
#   sh tools/windows/package.sh BUILD DEPS VERSION DATE   (the windows-package target;
#                                                        DATE: the version's release day)
set -eu
build=$1
deps=$2
version=$3
released=$4
here=$(cd "$(dirname "$0")" && pwd)
root=$(cd "$here/../.." && pwd)
host=x86_64-w64-mingw32
name="vornak-$version-windows"
stage="$build/package/$name"

# The release day is also the time strip writes into the headers of the
# program and the DLL, so that the same files give the same zip.
SOURCE_DATE_EPOCH=$(date -u -d "$released 00:00:00" +%s)
export SOURCE_DATE_EPOCH

rm -rf "$build/package" "$build/vornak-windows.zip"
mkdir -p "$stage/licenses/SDL" "$stage/source/libsdl1.2"

# Without their debugging information: the program is what users run.
"$host-strip" -o "$stage/vornak.exe" "$build/vornak.exe"
"$host-strip" -o "$stage/libSDL-1-2-0.dll" "$deps/bin/libSDL-1-2-0.dll"

# Text for Windows: CRLF line ends.
crlf() { sed 's/\r*$/\r/' "$1" >"$2"; }
sed "s/@VERSION@/$version/g" "$here/README-windows.txt" >"$build/package/README.txt"
crlf "$build/package/README.txt" "$stage/README.txt"
rm "$build/package/README.txt"

crlf "$root/LICENSE" "$stage/licenses/VORNAK.txt"
crlf "$deps/share/licenses/libsdl1.2/COPYING" "$stage/licenses/SDL/COPYING.txt"
crlf "$deps/share/licenses/libsdl1.2/copyright" "$stage/licenses/SDL/debian-copyright.txt"
for package in libpng1.6:libpng libogg:libogg libvorbis:libvorbis; do
  from=${package%%:*}
  to=${package##*:}
  mkdir -p "$stage/licenses/$to"
  for file in "$deps/share/licenses/$from"/*; do
    crlf "$file" "$stage/licenses/$to/$(basename "$file").txt"
  done
done
crlf /usr/share/doc/libz-mingw-w64-dev/copyright "$stage/licenses/zlib.txt"
crlf /usr/share/doc/mingw-w64-x86-64-dev/copyright "$stage/licenses/mingw-w64.txt"
crlf /usr/share/doc/gcc-mingw-w64-base/copyright "$stage/licenses/gcc-runtime.txt"

cp "$deps/share/source/libsdl1.2"/* "$stage/source/libsdl1.2/"
cp "$here/sdl1.2-blend-as-sdl2.patch" "$here/deps.sh" "$here/toolchain.cmake" "$stage/source/libsdl1.2/"

# The same files give the same zip: the release day as every file's time, no
# extra attributes.
find "$stage" -exec touch -h -d "$released 00:00:00 UTC" {} +
(cd "$build/package" && find "$name" | LC_ALL=C sort | zip -qX -@ ../vornak-windows.zip)
echo "$build/vornak-windows.zip"
