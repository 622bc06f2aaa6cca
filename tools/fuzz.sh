#!/bin/sh
# Builds the libFuzzer targets of fuzz/ with clang (build-fuzz/) and runs each
# one for the given number of seconds, as many at once as there are
# processors (JOBS), at low priority. Seed corpora are made from the real
# resources each time; what the fuzzer adds is kept in build-fuzz/corpus/ for
# the next run. A crash, a hang, a leak or a sanitizer
# report stops the script with the input saved under build-fuzz/artifacts/.
#
#   sh tools/fuzz.sh [SECONDS_PER_TARGET]    (default 60)
#   sh tools/fuzz.sh build                   the targets built, none run
#
# The executions of each target are written to build-fuzz/fuzz-stats.txt.
# FUZZ_TARGETS (default: every target) names the ones to run.
set -e
cd "$(dirname "$0")/.."
SECONDS_EACH=${1:-60}
BUILD=build-fuzz
JOBS=${JOBS:-$(nproc)}
CLANG_VERSION=14
TARGETS=${FUZZ_TARGETS:-"png_loader_fuzzer bmp_loader_fuzzer window_icon_fuzzer ogg_stream_fuzzer fade_copy_fuzzer"}
HANG_SECONDS=10      # one input running longer than this is a hang
MAX_INPUT_BYTES=1600000  # room for the largest picture of the show

export ASAN_OPTIONS="detect_leaks=1:halt_on_error=1"
export UBSAN_OPTIONS="halt_on_error=1:print_stacktrace=1"

CC=clang-$CLANG_VERSION CXX=clang++-$CLANG_VERSION \
    cmake -S . -B "$BUILD" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DVORNAK_FUZZ=ON >/dev/null
cmake --build "$BUILD" -j "$JOBS" --target fuzzers
[ "$SECONDS_EACH" = build ] && exit 0

# Seeds: the pictures, the icon and the track of resources/, and short cuts of
# the track at its page boundaries (a shorter track, and its headers alone).
seeds="$BUILD/seeds"
rm -rf "$seeds"
mkdir -p "$seeds/png_loader_fuzzer" "$seeds/bmp_loader_fuzzer" "$seeds/window_icon_fuzzer" \
    "$seeds/ogg_stream_fuzzer" "$seeds/fade_copy_fuzzer"
cp resources/images/*.png "$seeds/png_loader_fuzzer/"
cp resources/images/icon.bmp resources/images/glimmo1.bmp resources/images/credits1.bmp "$seeds/bmp_loader_fuzzer/"
cp resources/images/icon.bmp resources/images/glimmo1.bmp "$seeds/window_icon_fuzzer/"
cp resources/track.ogg "$seeds/ogg_stream_fuzzer/"
# Byte offsets of the Ogg pages: the cut just before the first page at or past
# the given size keeps whole pages only.
cut_track() {
    at=$(grep -obUa OggS resources/track.ogg | cut -d: -f1 | awk -v want="$1" '$1 >= want { print; exit }')
    [ -n "$at" ] && head -c "$at" resources/track.ogg >"$seeds/ogg_stream_fuzzer/track-cut-$1.ogg"
    return 0
}
cut_track 1
cut_track 6000
cut_track 60000

stats="$BUILD/fuzz-stats.txt"
: >"$stats"
# One target for SECONDS_EACH seconds; its line goes to the stats.
fuzz_one() {
    target=$1
    corpus="$BUILD/corpus/$target"
    mkdir -p "$corpus" "$BUILD/artifacts"
    log="$BUILD/$target.log"
    if ! nice -n 10 "$BUILD/fuzz/$target" "$corpus" "$seeds/$target" \
        -max_total_time="$SECONDS_EACH" -timeout="$HANG_SECONDS" -max_len="$MAX_INPUT_BYTES" \
        -print_final_stats=1 -artifact_prefix="$BUILD/artifacts/$target-" >"$log" 2>&1; then
        tail -n 60 "$log"
        echo "$target failed: see $log and $BUILD/artifacts/"
        return 1
    fi
    runs=$(sed -n 's/^stat::number_of_executed_units: *//p' "$log")
    echo "$target: $runs executions in $SECONDS_EACH s, no crash" | tee -a "$stats"
}

# JOBS targets at a time, each on a processor of its own: every target still
# gets its SECONDS_EACH, in a fraction of the wall time.
set -- $TARGETS
while [ $# -gt 0 ]; do
    pids=""
    batch=0
    while [ $# -gt 0 ] && [ "$batch" -lt "$JOBS" ]; do
        echo "== $1 for $SECONDS_EACH s"
        fuzz_one "$1" &
        pids="$pids $!"
        batch=$((batch + 1))
        shift
    done
    failed=0
    for pid in $pids; do wait "$pid" || failed=1; done
    [ "$failed" = 0 ] || exit 1
done
