#!/usr/bin/env bash
# Runs a Windows program of the build under Wine, for CTest and test discovery. The prefix is the
# tests' own (tools/wine-env.sh), which tools/wine-prefix.sh prepares. The program's output goes through files: a Wine service that
# the run happens to start would otherwise inherit CTest's pipes and keep CTest (and test
# discovery) waiting until it ends.
set -euo pipefail
source "$(dirname "$0")/wine-env.sh"
out="$(mktemp)"
err="$(mktemp)"
trap 'cat "$out"; cat "$err" >&2; rm -f "$out" "$err"' EXIT
wine "$@" </dev/null >"$out" 2>"$err"
