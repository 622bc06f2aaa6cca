#!/bin/sh
# The test suite (all but the two live runs of the whole show and the sound
# tests on PipeWire), then every frame of the whole show drawn at 60 frames
# per second, built with AddressSanitizer, UndefinedBehaviorSanitizer and leak
# checking (build-asan/). Any report fails: every sanitizer error halts the
# process with a non-zero status, and a leak found at exit does the same.
#
#   sh tools/test_sanitize.sh          build, then run
#   sh tools/test_sanitize.sh build    build only
#
# JOBS (default: the number of processors) sets build and test parallelism.
set -e
cd "$(dirname "$0")/.."
ROOT=$(pwd)
BUILD=build-asan
JOBS=${JOBS:-$(nproc)}

# Third-party leaks that are proven not ours are listed, with the proof, in
# tools/lsan.supp. halt_on_error stops at the first report; exitcode 23 (the
# leak checker's) and UBSan's halt make the failing process visible to ctest.
export ASAN_OPTIONS="detect_leaks=1:halt_on_error=1:abort_on_error=0:strict_string_checks=1:detect_stack_use_after_return=1:check_initialization_order=1:detect_odr_violation=2"
export LSAN_OPTIONS="suppressions=$ROOT/tools/lsan.supp:print_suppressions=0"
export UBSAN_OPTIONS="halt_on_error=1:print_stacktrace=1"
# The display is presented without GL (SDL's software renderer, no accelerated
# window framebuffer), so Mesa's GL driver and the blocks it leaves behind at
# exit (see tools/lsan.supp) stay out of the runs.
export SDL_RENDER_DRIVER=software
export SDL_FRAMEBUFFER_ACCELERATION=0

# The benchmark programs are left out: nothing runs them here, and `make test`
# builds them. -O1 with line tables only, as the sanitizers advise: stacks
# still name file and line, and the tree builds in half the time of -O2 -g.
SANITIZED_FLAGS="-O1 -g1 -DNDEBUG"
cmake -S . -B "$BUILD" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DVORNAK_SANITIZE=ON \
    -DCMAKE_C_FLAGS_RELWITHDEBINFO="$SANITIZED_FLAGS" -DCMAKE_CXX_FLAGS_RELWITHDEBINFO="$SANITIZED_FLAGS" \
    -DCMAKE_DISABLE_FIND_PACKAGE_benchmark=ON >/dev/null
cmake --build "$BUILD" -j "$JOBS"
[ "${1:-}" = build ] && exit 0

# On Wayland SDL draws through libraries it loads at run time (Mesa's EGL
# driver, libdecor's plugin) and unloads at exit: the blocks they leave behind
# are then reported against modules that are gone, which no suppression can
# name. The runs of the show on Wayland are checked for memory errors, not for
# leaks; every other test for both.
WAYLAND_RUNS='_wayland_|LiveWaylandSession|LiveSecondCompositor'
# The two runs of the live show to its end (four and a half minutes of real
# time each, and the same passes as every other live run) stay out: the whole
# show is drawn under the sanitizers below, and its end is reached by the
# live runs of the unsanitized suite.
WHOLE_SHOW_RUNS='^Live\.PlaysToItsEndByItself$|^LiveEndings\.StoppedOverTheEndOfTheTrack'
# The sound tests run against PulseAudio only. The libpulse output's code is
# the same on both servers; what PipeWire adds is its own timing, and with a
# client slowed by the sanitizers that fails in ways no memory check is about
# (its sink losing sound for seconds, a restarted server slow to set its
# sink). The unsanitized suite judges PipeWire.
PIPEWIRE_RUNS='/PipeWire'
echo "== test suite under the sanitizers"
(cd "$BUILD" && ctest --output-on-failure -j "$JOBS" -E "$WAYLAND_RUNS|$WHOLE_SHOW_RUNS|$PIPEWIRE_RUNS")
echo "== the show on Wayland under the sanitizers, without the leak check"
(cd "$BUILD" && ASAN_OPTIONS="$ASAN_OPTIONS:detect_leaks=0" ctest --output-on-failure -j "$JOBS" -R "$WAYLAND_RUNS")

# Every frame of the show drawn on its own clock, nothing written: the drawing
# is what is checked here (the capture tool's writing is the suite's).
if [ -x "$BUILD/vornak-capture" ]; then
    echo "== every frame of the whole show drawn at 60 frames per second under the sanitizers"
    SDL_VIDEODRIVER=dummy SDL_AUDIODRIVER=dummy "$BUILD/vornak-capture" --run --fps 60 --quiet
else
    echo "== no $BUILD/vornak-capture: the whole show is not drawn"
fi
echo "== no sanitizer reports"
