#!/usr/bin/env bash
# Builds and runs the whole test suite: the normal build, then the sanitizer build.
set -euo pipefail
cd "$(dirname "$0")/.."
jobs=$(nproc)

cmake --preset default
cmake --build --preset default -j"$jobs"
ctest --preset default

cmake --preset sanitize
cmake --build --preset sanitize -j"$jobs"
ctest --preset sanitize
