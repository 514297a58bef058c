#!/usr/bin/env bash
# Runs a Windows test program under Wine on a virtual X display with a window manager, so the
# window tests need no running X server and never show on anyone's screen. Under CTest the
# display is the suite's fixture (x-display.sh, its folder in MORAVIK_X_DISPLAY_DIR); run by hand,
# the program gets a display of its own. Without a window manager Wine waits about two seconds
# each time a window closes.
set -euo pipefail
here="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
wine_run="$here/../../../tools/wine-run.sh"
for arg in "$@"; do
    # Listing the tests opens no window.
    [ "$arg" = --gtest_list_tests ] && exec "$wine_run" "$@"
done
fixture="${MORAVIK_X_DISPLAY_DIR:-}"
if [ -n "$fixture" ] && [ -f "$fixture/display-name" ]; then
    DISPLAY=$(cat "$fixture/display-name")
    export DISPLAY WINEPREFIX="$fixture/prefix"
    exec "$wine_run" "$@"
fi
if [ -z "${MORAVIK_ON_XVFB:-}" ]; then
    export MORAVIK_ON_XVFB=1
    # -a picks a display number that is free.
    exec xvfb-run -a -s "-screen 0 1024x768x24 -nolisten tcp" "$0" "$@"
fi
openbox --sm-disable >/dev/null 2>&1 &
wm=$!
trap 'kill "$wm" 2>/dev/null || true' EXIT
for _ in $(seq 50); do
    xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q "window id" && break
    sleep 0.1
done
"$wine_run" "$@"
