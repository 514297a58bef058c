#!/usr/bin/env bash
# Moravik_BT.exe under Wine on Xvfb with a window manager, driven by the keyboard against camsim
# on a pseudo-terminal that Wine serves as COM5. Four ports are registered when the window opens,
# COM7 the fourth and selected; COM5 is registered while it runs, the system's word that devices
# changed is sent, and COM5 comes into the list before COM7, which stays selected, so the arrow
# key up picks it. It runs with a /dev of its own
# (tools/private-dev.sh), so Wine finds none of the machine's serial ports to list beside them.
# Tick Record video, open, take a snapshot, run video for several images and stop it; check every
# saved file byte for byte and in order, the film of the video run, the preview showing the last
# image stretched and upright, the About box from the system menu, and Alt+F4 ending the program.
# Then video again through the computer's sleep and waking and through the removal of COM5's
# device, each the system's word as Windows sends it: the port is let go and opened again, video
# goes on, and the film of that run is whole.
# Usage: windows_e2e.sh MORAVIK_BT.EXE CAMSIM IMAGE_FOLDER SEND_SYSTEM_MESSAGE.EXE
set -euo pipefail
if [ -z "${MORAVIK_PRIVATE_DEV:-}" ]; then
    exec "$(dirname "$0")/../../tools/private-dev.sh" bash "$0" "$@"
fi
source "$(dirname "$0")/../support/x-session.sh"
source "$(dirname "$0")/drive-viewer.sh"

viewer=$(realpath "$1")
camsim=$2
images=$(realpath "$3")
send_system_message=$(realpath "$4")
[ -x "$camsim" ] || { echo "FAIL: no camsim at $camsim: build the default preset first" >&2; exit 1; }
camsim=$(realpath "$camsim")
work=$(mktemp -d /tmp/moravik_wine_e2e.XXXXXX)
pids=()

export LANG=zh_CN.UTF-8 LC_ALL=zh_CN.UTF-8

trap end_session EXIT


mapfile -t sources < <(find "$images" -maxdepth 1 -name '*.jpg' | sort)
[ ${#sources[@]} -ge 2 ] || fail "need at least two images in $images"

# An X server on the first free display, and a window manager on it that leaves Alt+Space to
# the program, whose system menu it opens.
start_x_session_keys_to_program || fail "no X session"
# A prefix of the test's own, so the ports it registers touch nothing else.
start_wine_prefix "$work/prefix" || fail "no Wine prefix"

# The camera, linked where Wine looks for COM5. It drops the link once during video and comes back
# a second later, and every fourth request is lost on the way: video goes on all the same.
"$camsim" --images "$images" --rate 921600 --lose-request 4 --hang-up-after 3 --return-after 1 \
    --link "$WINEPREFIX/dosdevices/com5" \
    >"$work/camsim.log" 2>&1 &
pids+=($!)
wait_for 100 test -L "$WINEPREFIX/dosdevices/com5" || fail "camsim made no link for COM5"
register_port() {
    wine reg add 'HKLM\HARDWARE\DEVICEMAP\SERIALCOMM' /v "\\Device\\Test$1" /t REG_SZ \
        /d "$1" /f >/dev/null 2>&1 || fail "could not register $1"
}
# The machine's port list, these alone; sorted as text, COM7 comes fourth.
for port in COM1 COM3 COM4 COM7; do register_port "$port"; done

mkdir "$work/out"
(cd "$work/out" && exec wine "$viewer" -some-argument >"$work/viewer.log" 2>&1) &
viewer_pid=$!
pids+=($viewer_pid)
focus_viewer_window 30
sleep 1
# The camera's port comes while the window is open.
register_port COM5
wine "$send_system_message" devices-changed >>"$work/viewer.log" 2>&1 ||
    fail "the device change was not sent"
key Up

# Focus is in the port list, on COM5: pick the camera's rate, tick Record video, Tab to Open
# and press it. Record video is fourth from the system menu's end, before Share stream, Save to
# folder and About (Wine's Restore shares its access key R, so the arrow keys reach it: from the
# menu's top, Up wraps round to the last item).
open_window_menu() { key alt+space; }
choose_record_item() { key Up Up Up Up Return; }
# The first Esc leaves the menu for the title bar's, the second the menus.
close_window_menu() { key Escape Escape; }
pick_rate 921600
tick_record_video
key Tab space
wait_for_open
snapshot_then_video
check_saved_in_order
check_film
check_line_rate 921600
wine reg query 'HKCU\Software\Moravik_BT\LineRate' /v COM5 2>/dev/null | grep -q '921600' ||
    fail "the rate was not remembered for COM5"
wine reg query 'HKCU\Software\Moravik_BT\Recording' /v RecordVideo 2>/dev/null |
    grep -Eq 'RecordVideo +REG_SZ +1\s*$' || fail "Record video was not remembered"


# The preview shows the last image stretched and upright: compare a point near the top and one
# near the bottom of the preview frame with the same relative points of the image.
# The last image saved, which check_saved_in_order found byte for byte as camsim sent it.
last="$work/out/Moravik_$((settled - 1)).jpg"
import -window "$window" "$work/shot.png"
read -r width height < <(identify -format '%w %h\n' "$work/shot.png")
read -r iw ih < <(identify -format '%w %h\n' "$last")
# The preview frame is the window's upper part (7..191 of 199 wide, 7..145 of 183 high in dialog
# units): points at a quarter and three quarters of its height, in the middle across.
for frac in 25 75; do
    sx=$((width / 2))
    sy=$(((height * (7 + 138 * frac / 100)) / 183))
    shot=$(pixel "$work/shot.png" "$sx" "$sy")
    want=$(pixel "$last" $((iw / 2)) $((ih * frac / 100)))
    close_enough "$shot" "$want" || fail "the preview shows $shot at $frac% where the last image has $want"
done

# Video again, with the focus still on its box: a new film. The computer sleeps (the port is let
# go, the film brought to disk) and wakes (opened again, video goes on); then COM5's device is
# removed, which loses the link at once, and camsim, still there, takes it back.
tell_system() {
    wine "$send_system_message" "$@" >>"$work/viewer.log" 2>&1 || fail "\"$*\" was not sent"
}
key space
wait_for 200 sh -c "[ \$(find '$work/out' -name 'Moravik_*.jpg' | wc -l) -ge $((settled + 3)) ]" ||
    fail "video did not start again"
tell_system suspend
wait_for_title 50 "^$port_re lost, retry at [0-9:]+, rec [0-9]+:[0-9]{2}\$" ||
    fail "the port was not let go before sleep; the title reads \"$(title)\""
tell_system resume
wait_for_title 150 "^$port_re: [0-9.]+ images/s" ||
    fail "the port was not opened again on waking; the title reads \"$(title)\""
woke=$(count_images)
wait_for 300 sh -c "[ \$(find '$work/out' -name 'Moravik_*.jpg' | wc -l) -ge $((woke + 3)) ]" ||
    fail "video did not go on after waking ($(count_images) images)"
tell_system removed COM5
wait_for_title 50 "^$port_re lost, retry at" ||
    fail "the removal of COM5 did not lose the link; the title reads \"$(title)\""
wait_for_title 150 "^$port_re: [0-9.]+ images/s" ||
    fail "the link did not come back after the removal; the title reads \"$(title)\""
back=$(count_images)
wait_for 300 sh -c "[ \$(find '$work/out' -name 'Moravik_*.jpg' | wc -l) -ge $((back + 3)) ]" ||
    fail "video did not go on after the removal ($(count_images) images)"
key space
sleep 1.5
film=$(find "$work/out" -maxdepth 1 -name 'Moravik_*.avi' -printf '%f\n' | sort -V | tail -n 1)
rows=$(($(wc -l <"$work/out/${film%.avi}.csv") - 1))
packets=$(ffprobe -v error -count_packets -select_streams v:0 -show_entries stream=nb_read_packets \
    -of csv=p=0 "$work/out/$film" 2>&1)
[ "$rows" -ge 9 ] && [ "$(ffmpeg -v error -i "$work/out/$film" -c copy -f image2 \
    "$work/slept-%d.jpg" 2>&1)" = "" ] &&
    [ "$(find "$work" -maxdepth 1 -name 'slept-*.jpg' | wc -l)" -eq "$rows" ] ||
    fail "the film through sleep and removal, $film: $rows rows, $packets packets"

# The About item, last in the system menu, opens the About box; Enter closes it. (Wine puts an
# About item of its own into every system menu, with the same access key A, so the item is
# reached with the arrow keys: from the menu's top, Up wraps round to the last item.)
key alt+space
sleep 0.5
key Up Return
about=$(timeout 10 xdotool search --sync --onlyvisible --name '^关于 Moravik_BT$' | head -n 1) ||
    true
[ -n "$about" ] || fail "the About box did not open from the system menu"
[ -n "${MORAVIK_E2E_ABOUT_SHOT:-}" ] && import -window root "$MORAVIK_E2E_ABOUT_SHOT"
key Return
wait_for 50 sh -c "! xdotool search --onlyvisible --name '^关于 Moravik_BT$' >/dev/null" ||
    fail "the About box did not close on Enter"

# The close button's shortcut ends the program.
xdotool windowactivate --sync "$window" >/dev/null 2>&1 || true
[ -n "${MORAVIK_E2E_SHOT:-}" ] && import -window root "$MORAVIK_E2E_SHOT"
key alt+F4
wait_for 100 sh -c "! kill -0 $viewer_pid 2>/dev/null" || fail "the viewer did not end on Alt+F4"
echo "end to end under Wine: $settled images saved intact, $film_pictures filmed," \
    "preview upright, video through sleep and a removal ($rows filmed), About box, window closed"
