#!/usr/bin/env bash
# Builds and runs the whole test suite: the normal build, the sanitizer build, the Windows build
# under Wine, then the fuzz targets for a short while.
set -euo pipefail
cd "$(dirname "$0")/.."
jobs=$(nproc)

cmake --preset default
cmake --build --preset default -j"$jobs"
ctest --preset default

cmake --preset sanitize
cmake --build --preset sanitize -j"$jobs"
ctest --preset sanitize

# The Windows program, cross-built with mingw-w64; its tests run under Wine (on Xvfb where they
# need a window) in the prefix that wine-prefix.sh prepares.
tools/wine-prefix.sh >/dev/null
cmake --preset windows
cmake --build --preset windows -j"$jobs"
ctest --preset windows

# Each fuzz target for 30 seconds under clang's sanitizers.
tools/run-fuzz.sh
