#!/usr/bin/env bash
# Runs a Windows program of the build under Wine, for CTest and test discovery. The prefix is the
# one tools/wine-prefix.sh prepares; its server is started persistent, so test discovery does not
# hang on a server that inherited the pipes of the discovering process.
set -euo pipefail
export WINEPREFIX="${WINEPREFIX:-$HOME/.wine-moravik}"
export WINEDEBUG="${WINEDEBUG:--all}"
export WINEDLLOVERRIDES="${WINEDLLOVERRIDES:-mscoree,mshtml=}"
exec wine "$@"
