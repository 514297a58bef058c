#!/usr/bin/env bash
# Builds and runs the whole test suite: the normal build, the sanitizer build, then the fuzz
# targets for a short while.
set -euo pipefail
cd "$(dirname "$0")/.."
jobs=$(nproc)

cmake --preset default
cmake --build --preset default -j"$jobs"
ctest --preset default

cmake --preset sanitize
cmake --build --preset sanitize -j"$jobs"
ctest --preset sanitize

# Each fuzz target for 30 seconds under clang's sanitizers.
tools/run-fuzz.sh
