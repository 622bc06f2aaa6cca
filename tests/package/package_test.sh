#!/bin/sh
# The Debian package as a user meets it. One check per call:
#   build BUILD OUT VERSION  CPack makes OUT/vornak_VERSION-1_amd64.deb with exactly
#                            the expected files, computed dependencies and every licence
#   lintian OUT              lintian finds no error in the package
#   metainfo OUT             appstreamcli accepts the package's AppStream entry
#   clean-root BUILD OUT VERSION
#                            apt-get installs the package into a clean Debian 12 root
#                            made from Debian's packages; both programs run there and
#                            the capture tool writes the same bytes as the build's
# The clean root's base (mmdebstrap, about two minutes) and the packages apt
# downloads into it are kept in VORNAK_CACHE_DIR (default ~/.cache/vornak),
# under a name made from the recipe; delete them to start cold.
set -eu

SUITE=bookworm
MIRROR=http://deb.debian.org/debian
SECURITY=http://deb.debian.org/debian-security
IN_ROOT_PATH=/usr/local/sbin:/usr/local/bin:/usr/sbin:/usr/bin:/sbin:/bin

fail() {
  echo "FAIL: $*" >&2
  exit 1
}

now() { date +%s.%N; }
# Seconds since $1, with one decimal.
since() { echo "$(now) $1" | awk '{ printf "%.1f", $1 - $2 }'; }

the_package() {
  out=$1
  set -- "$out"/vornak_*_amd64.deb
  [ $# -eq 1 ] && [ -f "$1" ] || fail "expected one vornak_*_amd64.deb in $out, found: $*"
  echo "$1"
}

check_build() {
  build=$1 out=$2 version=$3
  rm -rf "$out"
  mkdir -p "$out"
  start=$(now)
  cpack -G DEB --config "$build/CPackConfig.cmake" -B "$out" >"$out/cpack.log" 2>&1 ||
    { cat "$out/cpack.log"; fail "cpack failed"; }
  deb=$(the_package "$out")
  echo "built $(basename "$deb") ($(stat -c %s "$deb") bytes) in $(since "$start") s"
  [ "$(basename "$deb")" = "vornak_${version}-1_amd64.deb" ] ||
    fail "the package is $(basename "$deb"), not vornak_${version}-1_amd64.deb"

  dpkg-deb -f "$deb" Package Version Architecture Section Depends Suggests
  [ "$(dpkg-deb -f "$deb" Version)" = "${version}-1" ] || fail "wrong Version"

  # Exactly these files, nothing more (directories aside).
  metainfo=$(dpkg-deb -c "$deb" | awk '{ print $6 }' | grep '^\./usr/share/metainfo/.*\.metainfo\.xml$' || true)
  [ -n "$metainfo" ] || fail "no AppStream entry in share/metainfo"
  expected=$(printf '%s\n' \
    ./usr/bin/vornak \
    ./usr/bin/vornak-capture \
    ./usr/share/applications/vornak.desktop \
    ./usr/share/doc/vornak/changelog.Debian.gz \
    ./usr/share/doc/vornak/copyright \
    ./usr/share/icons/hicolor/48x48/apps/vornak.png \
    ./usr/share/icons/hicolor/scalable/apps/vornak.svg \
    ./usr/share/man/man1/vornak-capture.1.gz \
    ./usr/share/man/man6/vornak.6.gz \
    "$metainfo" | sort)
  actual=$(dpkg-deb -c "$deb" | grep -v '^d' | awk '{ print $6 }' | sort)
  if [ "$expected" != "$actual" ]; then
    echo "expected:"; echo "$expected"; echo "in the package:"; echo "$actual"
    fail "the package's files differ from the expected list"
  fi

  # Computed from the programs' libraries, not written by hand: each library
  # the programs link is there, with the SDL 1.2 compatibility layer.
  depends=$(dpkg-deb -f "$deb" Depends)
  for library in libc6 libstdc++6 libsdl1.2-compat-shim libsdl1.2-compat libsdl-image1.2 \
      libvorbisfile3 libvorbis0a libgl1 libglu1-mesa libpng16-16; do
    echo ", $depends," | grep -q "[ |]${library}[ ,]" || fail "Depends lacks $library: $depends"
  done

  # The copyright file parses as machine-readable and holds every licence.
  x=$out/extracted
  dpkg-deb -x "$deb" "$x"
  /usr/bin/python3 - "$x/usr/share/doc/vornak/copyright" <<'EOF' || fail "the copyright file is not what it should be"
import sys
import debian.copyright as dep5

with open(sys.argv[1], encoding="utf-8") as f:
    text = f.read()
parsed = dep5.Copyright(text.splitlines(keepends=True), strict=True)
licences = {p.license.synopsis for p in parsed.all_license_paragraphs()}
used = {p.license.synopsis for p in parsed.all_files_paragraphs()}
wanted = {"Expat", "Zlib", "BSD-3-clause", "libpng-2.0", "MIT", "SGI-B-2.0"}
missing = (wanted | used) - licences
for name in sorted(missing):
    print("no licence text for", name)
for words in ["FluidR3_GM", "Frank Wen", "sdl12-compat", "SDL 2", "SDL_image", "libvorbis", "libogg",
              "libpng", "zlib", "libglvnd", "GLU"]:
    if words not in text:
        print("the copyright file does not name", words)
        missing.add(words)
sys.exit(1 if missing else 0)
EOF
  gzip -t "$x/usr/share/doc/vornak/changelog.Debian.gz" || fail "changelog.Debian.gz is broken"
  zcat "$x/usr/share/doc/vornak/changelog.Debian.gz" | head -1 | grep -q "^vornak (${version}-1) " ||
    fail "the changelog's first entry is not version ${version}-1"
  echo "package contents, dependencies and copyright file as expected"
}

check_lintian() {
  deb=$(the_package "$1")
  start=$(now)
  status=0
  lintian --fail-on error --pedantic "$deb" || status=$?
  echo "lintian took $(since "$start") s, exit status $status"
  [ "$status" -eq 0 ] || fail "lintian reports errors"
}

check_metainfo() {
  out=$1
  x=$out/extracted
  file=$(find "$x/usr/share/metainfo" -name '*.metainfo.xml')
  [ -n "$file" ] || fail "no AppStream entry in the package"
  appstreamcli validate --no-net --pedantic "$file" || fail "appstreamcli rejects $file"
  grep -q '<screenshot type="default">' "$file" || fail "the AppStream entry has no screenshot"
  grep -q '<launchable type="desktop-id">vornak.desktop</launchable>' "$file" ||
    fail "the AppStream entry does not launch vornak.desktop"
}

# The base of the clean root: Debian 12 with apt and nothing else, as a tar.
# Its name carries a hash of how it is made.
base_root() {
  cache=$1
  recipe="mmdebstrap --variant=apt --mode=root --format=tar $SUITE"
  sources="deb $MIRROR $SUITE main|deb $MIRROR $SUITE-updates main|deb $SECURITY $SUITE-security main"
  key=$(printf '%s\n%s\n' "$recipe" "$sources" | sha256sum | cut -c1-16)
  tar=$cache/debian12-root-$key.tar
  if [ ! -f "$tar" ]; then
    echo "making the base root (cold: not in $cache)" >&2
    start=$(now)
    mkdir -p "$cache"
    # shellcheck disable=SC2086
    mmdebstrap --quiet --variant=apt --mode=root --format=tar "$SUITE" "$tar.part.$$" \
      "deb $MIRROR $SUITE main" "deb $MIRROR $SUITE-updates main" "deb $SECURITY $SUITE-security main" >&2 ||
      { rm -f "$tar.part.$$"; fail "mmdebstrap could not make the base root"; }
    mv "$tar.part.$$" "$tar"
    echo "base root made in $(since "$start") s" >&2
  else
    echo "base root from the cache: $tar" >&2
  fi
  echo "$tar"
}

in_root() {
  root=$1
  shift
  chroot "$root" env -i PATH="$IN_ROOT_PATH" HOME=/root LC_ALL=C.UTF-8 DEBIAN_FRONTEND=noninteractive "$@"
}

check_clean_root() {
  build=$1 out=$2 version=$3
  if [ "$(id -u)" -ne 0 ]; then
    echo "SKIP: making and entering a Debian root needs root"
    exit 77
  fi
  deb=$(the_package "$out")
  cache=${VORNAK_CACHE_DIR:-${XDG_CACHE_HOME:-$HOME/.cache}/vornak}
  total=$(now)
  tar=$(base_root "$cache")
  archives=$cache/$(basename "$tar" .tar)-archives
  mkdir -p "$archives"

  work=$(mktemp -d "${TMPDIR:-/tmp}/vornak-clean-root-XXXXXX")
  # Nothing is ever mounted inside the root, so removing it is safe.
  trap 'rm -rf "$work"' EXIT INT TERM
  root=$work/root
  mkdir "$root"
  start=$(now)
  tar -C "$root" -xf "$tar"
  cp /etc/resolv.conf "$root/etc/resolv.conf"
  cp "$deb" "$root/tmp/"
  # Packages downloaded by earlier runs; apt checks each against the lists.
  for kept in "$archives"/*.deb; do
    [ -f "$kept" ] || continue
    ln "$kept" "$root/var/cache/apt/archives/" 2>/dev/null || cp "$kept" "$root/var/cache/apt/archives/"
  done
  echo "root unpacked in $(since "$start") s"

  start=$(now)
  in_root "$root" apt-get update -q >"$work/update.log" 2>&1 || { cat "$work/update.log"; fail "apt-get update failed"; }
  # dpkg without a sync after every file: the root is thrown away after the test.
  in_root "$root" apt-get install -y -q -o Dpkg::Options::=--force-unsafe-io "/tmp/$(basename "$deb")" >"$work/install.log" 2>&1 ||
    { cat "$work/install.log"; fail "apt-get install ./$(basename "$deb") failed in the clean root"; }
  grep -E 'newly installed|Need to get' "$work/install.log" || true
  echo "apt-get update and install took $(since "$start") s"
  # Kept for the next run; a new file appears under its name only when whole,
  # since other checkouts on this machine may read the same cache.
  for fetched in "$root"/var/cache/apt/archives/*.deb; do
    [ -f "$fetched" ] && [ ! -f "$archives/$(basename "$fetched")" ] || continue
    cp "$fetched" "$archives/.$(basename "$fetched").$$" && mv "$archives/.$(basename "$fetched").$$" "$archives/$(basename "$fetched")"
  done

  in_root "$root" dpkg-query -W -f='${Status}\n' vornak | grep -q 'install ok installed' ||
    fail "vornak is not installed in the clean root"
  # libSDL-1.2.so.0 must be the compatibility layer, not the classic SDL 1.2.
  in_root "$root" dpkg-query -W -f='${Status}\n' libsdl1.2-compat-shim | grep -q 'install ok installed' ||
    fail "libsdl1.2-compat-shim was not installed"
  if in_root "$root" dpkg-query -W -f='${Status}\n' libsdl1.2debian 2>/dev/null | grep -q 'install ok installed'; then
    fail "apt installed the classic SDL 1.2 (libsdl1.2debian)"
  fi

  in_root "$root" vornak --version >"$work/version.txt" || fail "vornak --version failed in the clean root"
  cat "$work/version.txt"
  [ "$(head -1 "$work/version.txt")" = "vornak $version" ] || fail "vornak --version does not say vornak $version"
  sed -n 2p "$work/version.txt" | grep -q '^Libraries: SDL 1\.2\.[0-9]*, SDL_image 1\.2\.[0-9]*, .*libVorbis' ||
    fail "vornak --version does not name the libraries"

  start=$(now)
  "$build/vornak-capture" --at 100 --out "$work/build.png" --quiet || fail "the build's vornak-capture failed"
  in_root "$root" sh -c 'cd /tmp && vornak-capture --at 100 --out f.png' || fail "vornak-capture failed in the clean root"
  cmp "$work/build.png" "$root/tmp/f.png" || fail "the installed vornak-capture wrote other bytes than the build's"
  echo "vornak-capture --at 100: the same $(stat -c %s "$work/build.png") bytes in the root as in the build ($(since "$start") s)"
  echo "clean-root check took $(since "$total") s in all"
}

command=$1
shift
case "$command" in
  build) check_build "$@" ;;
  lintian) check_lintian "$@" ;;
  metainfo) check_metainfo "$@" ;;
  clean-root) check_clean_root "$@" ;;
  *) fail "unknown check $command" ;;
esac
