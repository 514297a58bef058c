#!/usr/bin/env bash
# The built viewer driven by the keyboard under Xvfb with a window manager, against camsim on a
# pseudo-terminal linked into /dev: tick Record video, open the port, take a snapshot, run video
# for several images, stop it, check every saved file byte for byte and in order and the film of
# the video run, check the preview shows the last image, and close the window. It runs with a
# /dev of its own (tools/private-dev.sh), in which two USB-serial adapters are already plugged
# in: camsim takes the next name once the window is open, its port comes into the list then, and
# the adapters are neither opened nor locked. The machine's own devices are never seen.
# Usage: viewer_e2e.sh VIEWER CAMSIM IMAGE_FOLDER
set -euo pipefail
if [ -z "${MORAVIK_PRIVATE_DEV:-}" ]; then
    exec "$(dirname "$0")/../../tools/private-dev.sh" bash "$0" "$@"
fi
source "$(dirname "$0")/../support/x-session.sh"
source "$(dirname "$0")/drive-viewer.sh"

viewer=$(realpath "$1")
camsim=$(realpath "$2")
images=$(realpath "$3")
work=$(mktemp -d /tmp/moravik_e2e.XXXXXX)
pids=()
adapter_pids=()

trap end_session EXIT


mapfile -t sources < <(find "$images" -maxdepth 1 -name '*.jpg' | sort)
[ ${#sources[@]} -ge 2 ] || fail "need at least two images in $images"

# The window menu opens from the window's background with the right mouse button; its items
# answer to their access keys.
open_window_menu() { xdotool mousemove --window "$window" 340 150 click 3; }
choose_record_item() { key r; }
close_window_menu() { key Escape; }

# An X server on the first free display, and a window manager on it.
start_x_session || fail "no X session"

# Adapters that were there first: a terminal each, whose other end waits for someone to open it.
for adapter in ttyUSB0 ttyUSB1; do
    socat -u "PTY,link=/dev/$adapter,rawer,wait-slave" "CREATE:$work/$adapter.bytes" \
        2>"$work/$adapter.log" &
    pids+=($!)
    adapter_pids+=($!)
done
wait_for 50 test -L /dev/ttyUSB1 -a -L /dev/ttyUSB0 || fail "the adapters did not appear"

# The camera, at a fast line rate so the test is quick, which the test picks in the window. It
# drops the link once during video and comes back a second later; every fourth request is lost on
# the way: video goes on all the same.
start_camsim_and_open --images "$images" --rate 921600 --lose-request 4 \
    --hang-up-after 3 --return-after 1
snapshot_then_video
check_saved_in_order
check_film
check_line_rate 921600
device=$(sed -n 's/^port list entry: COM[0-9]* (\(.*\))$/\1/p' "$work/camsim.log")
[ "$device" = ttyUSB2 ] || fail "camsim's terminal is $device, not the first free name ttyUSB2"
grep -qx "$device=921600" "$work/config/Moravik_BT/Moravik_BT.conf" ||
    fail "the rate was not remembered for $device"
sed -n '/^\[Recording\]$/,/^\[/p' "$work/config/Moravik_BT/Moravik_BT.conf" |
    grep -qx 'RecordVideo=1' || fail "Record video was not remembered"
grep -qx 'Moravik_BT: ignored option "-some-argument"' "$work/viewer.log" ||
    fail "the unknown argument was not named"

# The adapters: still waiting for their first opening (socat makes its file once the terminal is
# opened, and ends when it is closed), and never locked.
for i in 0 1; do
    kill -0 "${adapter_pids[$i]}" 2>/dev/null && [ ! -e "$work/ttyUSB$i.bytes" ] ||
        fail "ttyUSB$i was opened"
    [ ! -e "/run/lock/LCK..ttyUSB$i" ] || fail "ttyUSB$i was locked"
done

# The preview shows the last image: sample its middle and compare with the image's colour.
# The last image saved, which check_saved_in_order found byte for byte as camsim sent it.
last="$work/out/Moravik_$((settled - 1)).jpg"
import -window "$window" "$work/shot.png"
read -r width height < <(identify -format '%w %h\n' "$work/shot.png")
shot=$(pixel "$work/shot.png" $((width / 2)) $((height * 4 / 10)))
want=$(pixel "$last" $(($(identify -format '%w' "$last") / 2)) $(($(identify -format '%h' "$last") * 4 / 10)))
close_enough "$shot" "$want" || fail "the preview shows $shot where the last image has $want"

# The close button's shortcut ends the program.
key alt+F4
wait_for 50 sh -c "! kill -0 $viewer_pid 2>/dev/null" || fail "the viewer did not end on Alt+F4"
[ -n "${MORAVIK_E2E_SHOT:-}" ] && cp "$work/shot.png" "$MORAVIK_E2E_SHOT"
echo "end to end: $settled images saved intact, $film_pictures filmed, preview $shot, window closed"
