#!/usr/bin/env bash
# Builds and runs the whole test suite: the normal build, the sanitizer build, the Windows build
# under Wine, then the fuzz targets for a short while. Every stage runs even when an earlier one
# failed, so one failure never hides the others' results; the last lines say how each stage
# went and how long its build and its tests took, and the exit status is non-zero when any
# failed. The tests of a stage run side by side, as many as the machine has cores.
# With --quick: the normal build and its tests alone, without the end-to-end runs (no Wine, no
# sanitizer, no fuzzing), for the daily loop.
# Usage: run-tests.sh [--quick]
set -uo pipefail
cd "$(dirname "$0")/.."
jobs=$(nproc)
# Four builds of the same sources make most of a run: ccache keeps their objects from one run to
# the next, whatever folder the tree was cloned into (paths are taken relative to it). The first
# run on a machine fills it.
if command -v ccache >/dev/null; then
    export CMAKE_C_COMPILER_LAUNCHER=ccache CMAKE_CXX_COMPILER_LAUNCHER=ccache
    export CCACHE_BASEDIR=$PWD CCACHE_NOHASHDIR=true
    export CCACHE_SLOPPINESS=pch_defines,time_macros,include_file_mtime,include_file_ctime
fi
quick=0
if [ "${1:-}" = "--quick" ]; then
    quick=1
elif [ $# -gt 0 ]; then
    echo "usage: run-tests.sh [--quick]" >&2
    exit 2
fi

# Beyond the packages, the end-to-end tests need a /dev of their own, which an ordinary user
# makes in a user namespace; a system that forbids those is named in one line now, not as a
# failure twenty minutes in. No root is needed.
[ "$quick" -eq 1 ] || tools/private-dev.sh --check || exit 3

results=()
failed=0

# stage NAME COMMAND...: runs the command, which stops at its first failing step, and records
# how it went.
stage() {
    local name=$1
    shift
    local start=$SECONDS
    echo "=== $name"
    # Not inside an if: there errexit would be off in the subshell too.
    (set -e; "$@")
    local status=$?
    local timing=""
    [ -f "$timing_file" ] && timing=", $(cat "$timing_file")" && rm -f "$timing_file"
    if [ $status -eq 0 ]; then
        results+=("passed  $name ($((SECONDS - start)) s$timing)")
    else
        results+=("FAILED  $name ($((SECONDS - start)) s$timing)")
        failed=1
    fi
}
timing_file=$(mktemp)
rm -f "$timing_file"
trap 'rm -f "$timing_file"' EXIT

# preset NAME [CTEST ARGUMENT...]: configures, builds and tests one preset.
preset() {
    local name=$1 start=$SECONDS built
    shift
    cmake --preset "$name"
    cmake --build --preset "$name" -j"$jobs"
    built=$((SECONDS - start))
    echo "build $built s" >"$timing_file"
    ctest --preset "$name" -j"$jobs" "$@"
    echo "build $built s, tests $((SECONDS - start - built)) s" >"$timing_file"
}

# The Windows program, cross-built with mingw-w64; its tests run under Wine (on Xvfb where they
# need a window) in a prefix of their own (tools/wine-env.sh), whose processes end with the stage.
windows() {
    source tools/wine-env.sh
    trap 'wineserver -k 2>/dev/null || true' EXIT
    tools/wine-prefix.sh >/dev/null
    preset windows
}

if [ "$quick" -eq 1 ]; then
    # The end-to-end runs are labelled: they start the real programs in a /dev of their own.
    stage "Linux build and unit tests" preset default -LE '^(e2e|once)$'
else
    stage "Linux build and tests" preset default
    stage "Sanitizer build and tests" preset sanitize
    stage "Windows build and tests under Wine" windows
    # Each fuzz target for 30 seconds under clang's sanitizers.
    stage "Fuzz targets" tools/run-fuzz.sh
fi

echo "=== Summary"
printf '%s\n' "${results[@]}"
exit "$failed"
