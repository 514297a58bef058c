#!/usr/bin/env bash
# Builds the fuzz preset (clang, address and undefined-behaviour sanitizers, libFuzzer) and runs
# each fuzz target for MORAVIK_FUZZ_SECONDS (30 by default) over its seed corpus, the targets side
# by side (each fuzzes on one core).
set -euo pipefail
cd "$(dirname "$0")/.."
jobs=$(nproc)

cmake --preset fuzz -DMORAVIK_FUZZ_SECONDS="${MORAVIK_FUZZ_SECONDS:-30}"
cmake --build --preset fuzz -j"$jobs"
ctest --preset fuzz -j"$jobs"
