#!/usr/bin/env bash
# The first picture: builds the viewer, moravik-capture and camsim alone, then starts the viewer
# with camsim's simulated camera as its only port, "COM1 (ttyUSB0)". Both run with a /dev of
# their own (tools/private-dev.sh), so no root is needed and the machine's own serial ports are
# not listed. Pictures go to build/pictures. camsim ends with the viewer. Arguments go to camsim
# (for instance --rate 921600, or --images DIR to send your own JPEG files).
set -euo pipefail
cd "$(dirname "$0")/.."
source tools/simulated-camera.sh

if [ -z "${MORAVIK_PRIVATE_DEV:-}" ]; then
    build_programs Moravik_BT moravik-capture camsim
    exec tools/private-dev.sh "$0" "$@"
fi

start_simulated_camera "$@"
mkdir -p build/pictures
echo "The simulated camera is \"$camera_entry\": pick it in the port list, press Open, then Snapshot."
echo "Pictures are saved in $(pwd)/build/pictures."
cd build/pictures
"$build_dir/Moravik_BT"
