#!/usr/bin/env bash
# The built viewer driven by the keyboard under Xvfb with a window manager, against camsim on a
# pseudo-terminal linked into /dev: open the port, take a snapshot, run video for several images,
# stop it, check every saved file byte for byte and in order, check the preview shows the last
# image, and close the window.
# Usage: viewer_e2e.sh VIEWER CAMSIM IMAGE_FOLDER
set -euo pipefail
source "$(dirname "$0")/../support/x-session.sh"
source "$(dirname "$0")/drive-viewer.sh"

viewer=$(realpath "$1")
camsim=$(realpath "$2")
images=$(realpath "$3")
work=$(mktemp -d /tmp/moravik_e2e.XXXXXX)
pids=()

trap end_session EXIT

fail() {
    echo "FAIL: $*" >&2
    [ -f "$work/camsim.log" ] && sed 's/^/camsim: /' "$work/camsim.log" >&2
    [ -f "$work/viewer.log" ] && sed 's/^/viewer: /' "$work/viewer.log" >&2
    exit 1
}


mapfile -t sources < <(find "$images" -maxdepth 1 -name '*.jpg' | sort)
[ ${#sources[@]} -ge 2 ] || fail "need at least two images in $images"

# An X server on the first free display, and a window manager on it.
start_x_session || fail "no X session"

# The camera, at a fast line rate so the test is quick.
# Every fourth request is lost on the way: video goes on after a stall all the same.
"$camsim" --images "$images" --rate 921600 --lose-request 4 >"$work/camsim.log" 2>&1 &
pids+=($!)
wait_for 100 grep -q '^port list entry: COM' "$work/camsim.log" || fail "camsim gave no port entry"
entry=$(sed -n 's/^port list entry: //p' "$work/camsim.log")
# The list is sorted as text, ignoring case, the way the viewer's list is.
mapfile -t listed < <("$camsim" --list-ports | LC_ALL=C sort -f)
index=-1
for i in "${!listed[@]}"; do [ "${listed[$i]}" = "$entry" ] && index=$i; done
[ "$index" -ge 0 ] || fail "camsim's entry $entry is not among: ${listed[*]}"

mkdir "$work/out"
(cd "$work/out" && exec "$viewer" -some-argument >"$work/viewer.log" 2>&1) &
viewer_pid=$!
pids+=($viewer_pid)
window=$(timeout 20 xdotool search --sync --onlyvisible --name '^Moravik_BT$' | head -n 1)
[ -n "$window" ] || fail "the viewer's window did not appear"
xdotool windowactivate --sync "$window" >/dev/null 2>&1 || xdotool windowfocus --sync "$window"
sleep 0.5

# Focus starts in the port list: pick the camera's entry with the arrow keys, then Open.
key Home
for ((i = 0; i <= index; i++)); do key Down; done
key Tab space
sleep 0.5
snapshot_then_video
check_saved_in_order

# The preview shows the last image: sample its middle and compare with the image's colour.
last=${sources[$(((settled - 1) % ${#sources[@]}))]}
import -window "$window" "$work/shot.png"
read -r width height < <(identify -format '%w %h\n' "$work/shot.png")
shot=$(pixel "$work/shot.png" $((width / 2)) $((height * 4 / 10)))
want=$(pixel "$last" $(($(identify -format '%w' "$last") / 2)) $(($(identify -format '%h' "$last") * 4 / 10)))
close_enough "$shot" "$want" || fail "the preview shows $shot where the last image has $want"

# The close button's shortcut ends the program.
key alt+F4
wait_for 50 sh -c "! kill -0 $viewer_pid 2>/dev/null" || fail "the viewer did not end on Alt+F4"
[ -n "${MORAVIK_E2E_SHOT:-}" ] && cp "$work/shot.png" "$MORAVIK_E2E_SHOT"
echo "end to end: $settled images saved intact, preview $shot, window closed"
