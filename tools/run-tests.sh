#!/usr/bin/env bash
# Builds and runs the whole test suite: the normal build, the sanitizer build, the Windows build
# under Wine, then the fuzz targets for a short while. Every stage runs even when an earlier one
# failed, so one failure never hides the others' results; the last lines say how each stage
# went, and the exit status is non-zero when any failed.
set -uo pipefail
cd "$(dirname "$0")/.."
jobs=$(nproc)

# Beyond the packages, the end-to-end tests need a /dev of their own, which an ordinary user
# makes in a user namespace; a system that forbids those is named in one line now, not as a
# failure twenty minutes in. No root is needed.
tools/private-dev.sh --check || exit 3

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
    if [ $? -eq 0 ]; then
        results+=("passed  $name ($((SECONDS - start)) s)")
    else
        results+=("FAILED  $name ($((SECONDS - start)) s)")
        failed=1
    fi
}

preset() {
    cmake --preset "$1"
    cmake --build --preset "$1" -j"$jobs"
    ctest --preset "$1"
}

# The Windows program, cross-built with mingw-w64; its tests run under Wine (on Xvfb where they
# need a window) in a prefix of their own (tools/wine-env.sh), whose processes end with the stage.
windows() {
    source tools/wine-env.sh
    trap 'wineserver -k 2>/dev/null || true' EXIT
    tools/wine-prefix.sh >/dev/null
    preset windows
}

stage "Linux build and tests" preset default
stage "Sanitizer build and tests" preset sanitize
stage "Windows build and tests under Wine" windows
# Each fuzz target for 30 seconds under clang's sanitizers.
stage "Fuzz targets" tools/run-fuzz.sh

echo "=== Summary"
printf '%s\n' "${results[@]}"
exit "$failed"
