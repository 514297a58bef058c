#!/usr/bin/env bash
# Runs a serial test program under Wine with two COM ports joined back to back: socat links two
# pseudo-terminals, and the prefix's dosdevices map COM41 and COM42 to them (Wine reads the links
# on every open, so no server restart is needed). The program opens COM41 as the port under test
# and COM42 as the far end. Creating the file that MORAVIK_SERIAL_VANISH names asks this script to
# end socat, which hangs up both terminals as a pulled adapter would; creating the one that
# MORAVIK_SERIAL_RENEW names asks for a new pair, so that each case of the one program starts on
# a line no case before it has touched. Either file disappears once that is done. Listing the
# tests needs no ports.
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
# One program at a time owns the two COM names of the prefix.
exec 9>"$WINEPREFIX/moravik-serial-link.lock"
flock 9

dir=$(mktemp -d)
watch_pid=""
cleanup() {
    [ -n "$watch_pid" ] && kill "$watch_pid" 2>/dev/null || true
    end_socat
    rm -f "$devices/com$port" "$devices/com$peer"
    rm -rf "$dir"
}
trap cleanup EXIT

# A zombie has closed its terminals already, so it counts as gone.
socat_gone() {
    [ ! -e "/proc/$1" ] || grep -q '^State:.*Z' "/proc/$1/status" 2>/dev/null
}

end_socat() {
    local pid
    pid=$(cat "$dir/socat.pid" 2>/dev/null) || return 0
    kill "$pid" 2>/dev/null || true
    while ! socat_gone "$pid"; do sleep 0.01; done
    rm -f "$dir/socat.pid"
}

# A new pair of terminals under the two COM names.
start_socat() {
    rm -f "$dir/port" "$dir/peer"
    socat pty,raw,echo=0,link="$dir/port" pty,raw,echo=0,link="$dir/peer" 2>"$dir/socat.log" &
    echo $! >"$dir/socat.pid"
    for _ in $(seq 100); do
        [ -L "$dir/port" ] && [ -L "$dir/peer" ] && break
        sleep 0.05
    done
    if [ ! -L "$dir/port" ] || [ ! -L "$dir/peer" ]; then
        echo "serial-link.sh: socat made no terminals:" >&2
        cat "$dir/socat.log" >&2
        return 1
    fi
    ln -sfn "$(readlink -f "$dir/port")" "$devices/com$port"
    ln -sfn "$(readlink -f "$dir/peer")" "$devices/com$peer"
}

start_socat || exit 1
(
    while true; do
        if [ -e "$dir/vanish" ]; then
            end_socat
            rm -f "$dir/vanish"
        elif [ -e "$dir/renew" ]; then
            end_socat
            start_socat || exit 1
            rm -f "$dir/renew"
        fi
        sleep 0.02
    done
) &
watch_pid=$!

export MORAVIK_SERIAL_PORT=$port
export MORAVIK_SERIAL_PEER=$peer
export MORAVIK_SERIAL_VANISH="Z:${dir//\//\\}\\vanish"
export MORAVIK_SERIAL_RENEW="Z:${dir//\//\\}\\renew"
set +e
"$wine_run" "$@"
rc=$?
set -e
exit "$rc"
