#!/usr/bin/env bash
# moravik-capture against a simulated camera: builds moravik-capture and camsim alone, then runs
# moravik-capture with the given options against camsim, the only port, "COM1 (ttyUSB0)". Both
# run with a /dev of their own (tools/private-dev.sh), so no root is needed. Pictures and films
# go to build/pictures, and relative paths count from there. The exit status is moravik-capture's.
# Usage: try-capture.sh [MORAVIK-CAPTURE OPTION...]
set -euo pipefail
cd "$(dirname "$0")/.."
source tools/simulated-camera.sh

if [ -z "${MORAVIK_PRIVATE_DEV:-}" ]; then
    build_programs moravik-capture camsim >&2
    exec tools/private-dev.sh "$0" "$@"
fi

start_simulated_camera
mkdir -p build/pictures
cd build/pictures
status=0
"$build_dir/moravik-capture" "$@" || status=$?
exit "$status"
