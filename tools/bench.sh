#!/bin/sh
# Speed: builds the benchmarks, runs the Google Benchmark program and the
# whole-process measurements, and rewrites BENCHMARKS.md with the machine,
# every figure and its ratio to the reference measured in the same run.
# Nothing here is a test: no figure fails the build.
#
#   sh tools/bench.sh              everything (BENCHMARKS.md rewritten)
#   sh tools/bench.sh sound-load   only the whole show through the libpulse
#       output on PulseAudio and PipeWire, idle, beside two busy loops and
#       beside a build of a copy of the project, and the Escape runs (about
#       35 minutes); its section of BENCHMARKS.md is put in place. The show
#       measured is SOUND_LOAD_SHOW (default: the show with its clock traced,
#       $BUILD/vornak-clock-trace) and SOUND_LOAD_TESTBED the Escape runs'
#       testbed; the figures go to SOUND_LOAD_RESULTS (default
#       $BUILD/sound-load-results.txt). The figures of the code before are
#       docs/sound-load-before.txt, made by this command with those set to a
#       build of that code.
#
# BENCH_BUILD (default: build) is the build directory, configured as `make`
# configures it unless it exists already; JOBS (default: the number of
# processors) the build's parallelism; BENCH_QUICK=1 shortens the whole-process
# runs (fewer repeats, 10 s of live show, the sync runs to 32 s of music) for a
# trial; SYNC_PATHS (default: all four) the sound paths of the sync runs;
# SYNC_DESKTOPS (default: picom,sway-xwayland,sway-wayland,weston-wayland; empty for none)
# the desktops besides Xvfb alone the show is measured on, idle, through the
# libpulse output on PulseAudio (about three and a half minutes each).
# BENCH_WEB (default: build-web) is the page `make web` wrote, measured in
# headless Chromium when it is there (the whole show live, and 45 s of it
# twice more, slowed four times and not: about seven minutes more). Runs under nice (the sync runs aside); takes about fifty-five minutes,
# more than half of it the eight sync runs (four sound paths, quiet and under
# load, 197 s of music each). The figures of the last run stay in
# $BUILD/bench-results.txt.
set -e
MODE=${1:-all}
cd "$(dirname "$0")/.."
ROOT=$(pwd)
BUILD=${BENCH_BUILD:-build}
JOBS=${JOBS:-$(nproc)}
OUT="$ROOT/BENCHMARKS.md"
RESULTS=$(mktemp /tmp/vornak-bench-results.XXXXXX)
WORK=$(mktemp -d /tmp/vornak-bench.XXXXXX)

cleanup() {
    rm -rf "$WORK" "$RESULTS"
}
trap cleanup EXIT INT TERM

if [ ! -f "$BUILD/CMakeCache.txt" ]; then
    cmake -S . -B "$BUILD" -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
fi
cmake --build "$BUILD" -j "$JOBS" --target vornak vornak-capture vornak-bench vornak-measure \
    vornak-flip-loop vornak-bench-preload vornak-testbed vornak-clock-trace
B="$ROOT/$BUILD"
case "$BUILD" in /*) B="$BUILD" ;; esac
SOUND_LOAD_BEFORE=docs/sound-load-before.txt
SOUND_LOAD_UNTIL=${SOUND_LOAD_UNTIL:-250}

# The whole show (to 250 s of music: the show itself ends at 263.35 s, before
# the measurement could stop it) on both servers, three ways. Not under nice,
# as the sync runs below.
sound_load() {
    echo "== the whole show through libpulse on PulseAudio and PipeWire: idle, beside two busy loops, beside a build"
    echo "soundload.machine.load_start $(cut -d ' ' -f 1-3 /proc/loadavg)"
    "$B/vornak-measure" sync --series soundload --show "${SOUND_LOAD_SHOW:-$B/vornak-clock-trace}" \
        --capture "$B/vornak-capture" --track resources/track.ogg --paths pulse-pulseaudio,pulse-pipewire \
        --conditions quiet,load,compile --until "$SOUND_LOAD_UNTIL" --compile-source "$ROOT" || true
}

if [ "$MODE" = sound-load ]; then
    OUT_RESULTS=${SOUND_LOAD_RESULTS:-$B/sound-load-results.txt}
    {
        sound_load
        echo "== Escape at a random moment of every scene, 20 runs"
        "$B/vornak-measure" escape --testbed "${SOUND_LOAD_TESTBED:-$B/tests/vornak-testbed}" \
            --loop "$B/vornak-flip-loop" --runs 20 | sed 's/^escape\./soundload.escape./'
    } | tee "$RESULTS"
    cp "$RESULTS" "$OUT_RESULTS"
    BEFORE=""
    [ -f "$SOUND_LOAD_BEFORE" ] && BEFORE=$SOUND_LOAD_BEFORE
    "$B/vornak-measure" report-sound-load "$RESULTS" $BEFORE >"$WORK/section.md"
    # The section replaces the one BENCHMARKS.md has (up to the next heading
    # of its level), or goes before the notes.
    awk -v section="$WORK/section.md" '
        function put() { while ((getline line < section) > 0) print line; placed = 1 }
        /^## Sound under load/ { put(); print ""; skipping = 1; next }
        skipping && /^## / { skipping = 0 }
        !placed && /^## How the figures are taken/ { put(); print "" }
        !skipping { print }
        END { if (!placed) put() }' "$OUT" >"$OUT.new"
    mv "$OUT.new" "$OUT"
    echo "== written: $OUT (its section on sound under load), figures in $OUT_RESULTS"
    exit 0
fi

if [ "${BENCH_QUICK:-0}" = 1 ]; then
    STARTUP_RUNS=5; LIVE_RUNS=1; LIVE_SECONDS=10; OFFLINE_RUNS=1; VIDEO_RUNS=1; ESCAPE_RUNS=5; FAULT_RUNS=2; SYNC_UNTIL=32
else
    STARTUP_RUNS=15; LIVE_RUNS=3; LIVE_SECONDS=30; OFFLINE_RUNS=3; VIDEO_RUNS=3; ESCAPE_RUNS=20; FAULT_RUNS=6; SYNC_UNTIL=197
fi
SYNC_PATHS=${SYNC_PATHS:-pulse-pulseaudio,pulse-pipewire,sdl-pipewire,sdl-pulseaudio}
SYNC_DESKTOPS=${SYNC_DESKTOPS-picom,sway-xwayland,sway-wayland,weston-wayland}
STARTED=$(date +%s)

machine() {
    echo "machine.cpu $(sed -n 's/^model name[[:space:]]*: //p' /proc/cpuinfo | head -n 1)"
    echo "machine.cores $(nproc)"
    echo "machine.load $(cut -d ' ' -f 1-3 /proc/loadavg)"
    echo "machine.os $(. /etc/os-release && echo "$PRETTY_NAME")"
    echo "machine.kernel $(uname -r)"
    echo "machine.libraries sdl12-compat $(dpkg-query -W -f '${Version}' libsdl1.2-compat 2>/dev/null), SDL2 $(dpkg-query -W -f '${Version}' libsdl2-2.0-0 2>/dev/null), SDL_image $(dpkg-query -W -f '${Version}' libsdl-image1.2 2>/dev/null), Google Benchmark $(dpkg-query -W -f '${Version}' libbenchmark1debian 2>/dev/null)"
    echo "machine.build $(sed -n 's/^CMAKE_BUILD_TYPE:[A-Z]*=//p' "$B/CMakeCache.txt") in $BUILD"
    echo "machine.compiler $(sed -n 's/^CMAKE_CXX_COMPILER:[A-Z]*=//p' "$B/CMakeCache.txt" | xargs -r basename) $(c++ -dumpfullversion 2>/dev/null)"
    echo "machine.date $(date -u '+%Y-%m-%d %H:%M UTC')"
}
machine >>"$RESULTS"

echo "== Google Benchmark: FadeCopy, drawing every scene, scene changes, the clock"
nice "$B/vornak-bench" --results="$RESULTS"

echo "== the whole show offline"
nice "$B/vornak-measure" offline --capture "$B/vornak-capture" --runs "$OFFLINE_RUNS" | tee -a "$RESULTS"

# Each run that opens the display starts a private Xvfb of its own
# (harness/x_server.h) and stops it by its process id; without one it says so
# and its figures are left out.
echo "== start-up under Xvfb"
nice "$B/vornak-measure" startup --show "$B/vornak" --preload "$B/libvornak-bench-preload.so" \
    --runs "$STARTUP_RUNS" | tee -a "$RESULTS"
echo "== live show and bare flip loop side by side under Xvfb, $LIVE_SECONDS s"
nice "$B/vornak-measure" live --show "$B/vornak" --loop "$B/vornak-flip-loop" \
    --preload "$B/libvornak-bench-preload.so" --seconds "$LIVE_SECONDS" --runs "$LIVE_RUNS" | tee -a "$RESULTS"
echo "== Escape at a random moment of every scene under Xvfb, $ESCAPE_RUNS runs"
nice "$B/vornak-measure" escape --testbed "$B/tests/vornak-testbed" --loop "$B/vornak-flip-loop" \
    --runs "$ESCAPE_RUNS" | tee -a "$RESULTS"
# Not under nice: a sound server of our own runs beside the show, as the
# viewer's does.
echo "== a sound server that never answers at the start, and one killed mid-show, under Xvfb"
"$B/vornak-measure" server-faults --show "$B/vornak" --runs "$FAULT_RUNS" | tee -a "$RESULTS"
# Not under nice: the show must keep the pace a viewer's machine gives it,
# and its sound server runs beside it; a niced show measures the nicing.
echo "== picture and sound end to end, the show to $SYNC_UNTIL s through each sound path, quiet and under load"
"$B/vornak-measure" sync --show "$B/vornak" --capture "$B/vornak-capture" --track resources/track.ogg \
    --paths "$SYNC_PATHS" --conditions quiet,load --until "$SYNC_UNTIL" | tee -a "$RESULTS"
# The same on the desktops the tests start (harness/desktop.h), each on its
# own display or socket: the screen taken where the viewer sees it.
if [ -n "$SYNC_DESKTOPS" ]; then
    echo "== picture and sound end to end on other desktops ($SYNC_DESKTOPS), idle, libpulse on PulseAudio"
    "$B/vornak-measure" sync --show "$B/vornak" --capture "$B/vornak-capture" --track resources/track.ogg \
        --paths pulse-pulseaudio --conditions quiet --until "$SYNC_UNTIL" --desktops "$SYNC_DESKTOPS" | tee -a "$RESULTS"
fi

if [ "${SOUND_LOAD:-1}" = 1 ]; then
    sound_load | tee -a "$RESULTS"
fi

if command -v ffmpeg >/dev/null 2>&1; then
    echo "== decoding a video of the show with ffmpeg"
    nice "$B/vornak-measure" video --capture "$B/vornak-capture" --show "$B/vornak" --dir "$WORK" \
        --seconds "$LIVE_SECONDS" --runs "$VIDEO_RUNS" | tee -a "$RESULTS"
fi

# The page, where `make web` has built it (BENCH_WEB, default build-web):
# headless Chromium on 127.0.0.1, the whole show live.
WEB=${BENCH_WEB:-build-web}
if [ -f "$WEB/vornak.wasm" ] && [ -d tools/web/node_modules/puppeteer-core ]; then
    echo "== the page in headless Chromium"
    if [ "${BENCH_QUICK:-0}" = 1 ]; then
        WEB_OPTIONS="--seconds $LIVE_SECONDS --runs 3 --paced-seconds $LIVE_SECONDS"
    else
        WEB_OPTIONS=""
    fi
    nice node bench/web_measure.mjs "$WEB" $WEB_OPTIONS | tee -a "$RESULTS"
fi

echo "machine.duration $(( $(date +%s) - STARTED )) s" >>"$RESULTS"
cp "$RESULTS" "$B/bench-results.txt"
"$B/vornak-measure" report "$RESULTS" docs/sync-baseline-figures.txt "$SOUND_LOAD_BEFORE" >"$OUT.new"
if [ -f bench/NOTES.md ]; then
    echo >>"$OUT.new"
    cat bench/NOTES.md >>"$OUT.new"
fi
mv "$OUT.new" "$OUT"
echo "== written: $OUT"
