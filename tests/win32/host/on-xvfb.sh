#!/usr/bin/env bash
# Runs a Windows test program under Wine on a virtual X display of its own, with a window
# manager, so the window tests need no running X server and never show on anyone's screen.
# Without a window manager Wine waits about two seconds each time a window closes.
set -euo pipefail
here="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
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
"$here/../../../tools/wine-run.sh" "$@"
