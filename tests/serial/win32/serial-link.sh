#!/usr/bin/env bash
# Runs a serial test program under Wine with two COM ports joined back to back: socat links two
# pseudo-terminals, and the prefix's dosdevices map COM41 and COM42 to them (Wine reads the links
# on every open, so no server restart is needed). The program opens COM41 as the port under test
# and COM42 as the far end. Creating the file that MORAVIK_SERIAL_VANISH names asks this script to
# end socat, which hangs up both terminals as a pulled adapter would; the file disappears once
# that is done. Listing the tests needs no ports.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
wine_run="$here/../../../tools/wine-run.sh"
source "$here/../../../tools/wine-env.sh"

for arg in "$@"; do
    if [ "$arg" = --gtest_list_tests ]; then
        exec "$wine_run" "$@"
    fi
done

port=41
peer=42
devices="$WINEPREFIX/dosdevices"
# One test at a time owns the two COM names of the prefix.
exec 9>"$WINEPREFIX/moravik-serial-link.lock"
flock 9

dir=$(mktemp -d)
socat_pid=""
watch_pid=""
cleanup() {
    [ -n "$watch_pid" ] && kill "$watch_pid" 2>/dev/null || true
    [ -n "$socat_pid" ] && kill "$socat_pid" 2>/dev/null || true
    rm -f "$devices/com$port" "$devices/com$peer"
    rm -rf "$dir"
}
trap cleanup EXIT

socat pty,raw,echo=0,link="$dir/port" pty,raw,echo=0,link="$dir/peer" 2>"$dir/socat.log" &
socat_pid=$!
for _ in $(seq 100); do
    [ -L "$dir/port" ] && [ -L "$dir/peer" ] && break
    sleep 0.05
done
if [ ! -L "$dir/port" ] || [ ! -L "$dir/peer" ]; then
    echo "serial-link.sh: socat made no terminals:" >&2
    cat "$dir/socat.log" >&2
    exit 1
fi
ln -sfn "$(readlink -f "$dir/port")" "$devices/com$port"
ln -sfn "$(readlink -f "$dir/peer")" "$devices/com$peer"

# A zombie has closed its terminals already, so it counts as gone.
socat_gone() {
    [ ! -e "/proc/$socat_pid" ] || grep -q '^State:.*Z' "/proc/$socat_pid/status" 2>/dev/null
}
(
    while [ ! -e "$dir/vanish" ]; do sleep 0.02; done
    kill "$socat_pid"
    while ! socat_gone; do sleep 0.01; done
    rm -f "$dir/vanish"
) &
watch_pid=$!

export MORAVIK_SERIAL_PORT=$port
export MORAVIK_SERIAL_PEER=$peer
export MORAVIK_SERIAL_VANISH="Z:${dir//\//\\}\\vanish"
set +e
"$wine_run" "$@"
rc=$?
set -e
exit "$rc"
