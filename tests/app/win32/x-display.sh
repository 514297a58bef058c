#!/usr/bin/env bash
# One virtual X display with a window manager, and a Wine prefix whose server runs on it, for the
# whole window-host suite, as a CTest fixture: "start DIR" leaves them running and writes the
# display's name to DIR/display-name and the prefix to DIR/prefix; "stop DIR" ends them. Wine's
# desktop process stays on the display it was started on: a shared server whose first display has
# gone makes every later window wait many seconds, and a display per test costs seconds too.
set -euo pipefail
source "$(dirname "$0")/../../support/x-session.sh"
command=$1
work=$2

if [ "$command" = stop ]; then
    if [ -d "$work/prefix" ]; then
        WINEPREFIX="$work/prefix" wineserver -k 2>/dev/null || true
    fi
    [ -f "$work/pids" ] && xargs -r kill <"$work/pids" 2>/dev/null || true
    rm -rf "$work"
    exit 0
fi

rm -rf "$work"
mkdir -p "$work"
pids=()
# The display outlives this script: it must hold none of CTest's pipes, or CTest would wait for
# it to end. Every descriptor beyond the standard ones is closed, and those are redirected.
for fd in $(ls /proc/$$/fd); do
    if [ "$fd" -gt 2 ]; then eval "exec $fd>&-"; fi
done
start_x_session --sm-disable </dev/null >/dev/null 2>&1 ||
    { kill "${pids[@]}" 2>/dev/null; exit 1; }
printf '%s\n' "${pids[@]}" >"$work/pids"
start_wine_prefix "$work/prefix" </dev/null >/dev/null 2>&1 ||
    { kill "${pids[@]}" 2>/dev/null; exit 1; }
echo "$DISPLAY" >"$work/display.tmp"
mv "$work/display.tmp" "$work/display-name"
