#!/usr/bin/env bash
# The first picture: builds the viewer and camsim alone, then starts the viewer with camsim's
# simulated camera as its only port, "COM1 (ttyUSB0)". Both run with a /dev of their own
# (tools/private-dev.sh), so no root is needed and the machine's own serial ports are not listed.
# Pictures go to build/pictures. camsim ends with the viewer. Arguments go to camsim (for
# instance --rate 921600, or --images DIR to send your own JPEG files).
set -euo pipefail
cd "$(dirname "$0")/.."

if [ -z "${MORAVIK_PRIVATE_DEV:-}" ]; then
    tools/private-dev.sh --check
    cmake --preset default >/dev/null
    cmake --build --preset default -j"$(nproc)" --target Moravik_BT camsim
    exec tools/private-dev.sh "$0" "$@"
fi

log=$(mktemp /tmp/moravik-camsim.XXXXXX)
build/camsim "$@" >"$log" 2>&1 &
camsim=$!
trap 'kill "$camsim" 2>/dev/null; wait "$camsim" 2>/dev/null; rm -f "$log"' EXIT
for _ in $(seq 100); do
    grep -q '^port list entry:' "$log" && break
    kill -0 "$camsim" 2>/dev/null || break
    sleep 0.1
done
entry=$(sed -n 's/^port list entry: //p' "$log")
if [ -z "$entry" ]; then
    echo "camsim did not start:" >&2
    cat "$log" >&2
    exit 1
fi
mkdir -p build/pictures
echo "The simulated camera is \"$entry\": pick it in the port list, press Open, then Snapshot."
echo "Pictures are saved in $(pwd)/build/pictures."
cd build/pictures
../Moravik_BT
