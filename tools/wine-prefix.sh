#!/usr/bin/env bash
# Prepares a Wine prefix (64-bit, no Mono or Gecko download), the tests' own unless WINEPREFIX
# names another, and starts its wineserver persistent. Safe to run again; prints the prefix.
set -euo pipefail
source "$(dirname "$0")/wine-env.sh"
make_wine_prefix "$WINEPREFIX"
echo "$WINEPREFIX"
