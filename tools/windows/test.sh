#!/bin/sh
# The Windows program's tests under Wine (`make test-windows`): the unit tests
# through the toolchain's emulator, in a Wine prefix of their own without a
# display, and the live tests, which make their own prefix and Xvfb displays
# (tests/windows/live_test.sh).
#
#   sh tools/windows/test.sh BUILD      (after tools/windows/build.sh BUILD all)
set -eu
here=$(cd "$(dirname "$0")" && pwd)
build=$(cd "$1" && pwd)
. "$here/wine_env.sh"
wine_fixed_layout "$0" "$@"
unset DISPLAY WAYLAND_DISPLAY
export WINEDEBUG=-all

prefix="$build/wine-unit"
rm -rf "$prefix"
trap 'wine_prefix_stop; rm -rf "$prefix"' EXIT
wine_prefix_create "$prefix" || { echo "test-windows: no Wine prefix" >&2; exit 1; }
# One Wine server for all the unit tests' processes, and its session started
# by one program before they run: two programs starting a session at once
# can leave one of them hanging at its exit.
wineserver -p
wine "$build/vornak-tests.exe" --gtest_list_tests >/dev/null
cd "$build"
ctest --output-on-failure --no-tests=error -j "$(nproc)"
