#!/usr/bin/env bash
# Prepares a Wine prefix (64-bit, no Mono or Gecko download), the tests' own unless WINEPREFIX
# names another, and starts its wineserver persistent: CTest's test discovery otherwise waits on
# a server that inherited its pipes. Safe to run again.
set -euo pipefail
source "$(dirname "$0")/wine-env.sh"
mkdir -p "$WINEPREFIX"
# The server first: a server that wineboot starts ends when idle. It fails only when a server
# runs already, which is what is wanted.
wineserver -p </dev/null >/dev/null 2>&1 || true
if [ ! -f "$WINEPREFIX/system.reg" ]; then
    wineboot --init >/dev/null 2>&1
fi
echo "$WINEPREFIX"
