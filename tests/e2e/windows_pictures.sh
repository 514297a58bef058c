#!/usr/bin/env bash
# Moravik_BT.exe under Wine on Xvfb, started as the Start menu's shortcut starts it (with
# --pictures, in a folder where pictures do not belong), while the user's Pictures folder is
# somewhere else than %USERPROFILE%\Pictures, as OneDrive puts it. The camera is camsim on a
# pseudo-terminal that Wine serves as COM5, the fourth of five registered ports, so it is
# selected when the window opens. Nothing is made before the first save; the snapshot makes
# Moravik_BT in the moved Pictures folder and lands there byte for byte, and nothing goes to the
# usual place or to the folder the program started in.
# Usage: windows_pictures.sh MORAVIK_BT.EXE CAMSIM IMAGE_FOLDER
set -euo pipefail
if [ -z "${MORAVIK_PRIVATE_DEV:-}" ]; then
    exec "$(dirname "$0")/../../tools/private-dev.sh" bash "$0" "$@"
fi
source "$(dirname "$0")/../support/x-session.sh"
source "$(dirname "$0")/drive-viewer.sh"

viewer=$(realpath "$1")
camsim=$2
images=$(realpath "$3")
[ -x "$camsim" ] || { echo "FAIL: no camsim at $camsim: build the default preset first" >&2; exit 1; }
camsim=$(realpath "$camsim")
work=$(mktemp -d /tmp/moravik_wine_pictures.XXXXXX)
pids=()
trap end_session EXIT

mapfile -t sources < <(find "$images" -maxdepth 1 -name '*.jpg' | sort)
[ ${#sources[@]} -ge 1 ] || fail "no images in $images"

# Wine links the usual Pictures folder into $HOME: a home of the test's own.
export HOME=$work/home
mkdir -p "$HOME"
start_x_session_keys_to_program || fail "no X session"
start_wine_prefix "$work/prefix" || fail "no Wine prefix"

# Pictures moved into OneDrive, told where Windows keeps it for the user; the folder is there,
# as it is for a user whose pictures OneDrive backs up.
profile=$(wine cmd /c 'echo %USERPROFILE%' 2>/dev/null | tr -d '\r')
wine reg add 'HKCU\Software\Microsoft\Windows\CurrentVersion\Explorer\User Shell Folders' \
    /v 'My Pictures' /t REG_EXPAND_SZ /d '%USERPROFILE%\OneDrive\Bilder' /f >/dev/null 2>&1 ||
    fail "could not move the Pictures folder"
moved=$(winepath -u "$profile\\OneDrive\\Bilder" 2>/dev/null)
usual=$(winepath -u "$profile\\Pictures" 2>/dev/null)
mkdir -p "$moved"

"$camsim" --images "$images" --link "$WINEPREFIX/dosdevices/com5" >"$work/camsim.log" 2>&1 &
pids+=($!)
wait_for 100 test -L "$WINEPREFIX/dosdevices/com5" || fail "camsim made no link for COM5"
for port in COM1 COM3 COM4 COM5 COM7; do
    wine reg add 'HKLM\HARDWARE\DEVICEMAP\SERIALCOMM' /v "\\Device\\Test$port" /t REG_SZ \
        /d "$port" /f >/dev/null 2>&1 || fail "could not register $port"
done

# The shortcut starts the program in its own folder.
mkdir "$work/program"
(cd "$work/program" && exec wine "$viewer" --pictures >"$work/viewer.log" 2>&1) &
pids+=($!)
focus_viewer_window 30
sleep 1
[ ! -e "$moved/Moravik_BT" ] || fail "the program made $moved/Moravik_BT before saving anything"

# Focus starts in the port list, on COM5: Tab to Open and press it, then to Snapshot.
key Tab space
sleep 1
key Tab space
wait_for 150 test -s "$moved/Moravik_BT/Moravik_0.jpg" ||
    fail "the snapshot did not land in $moved/Moravik_BT: $(find "$work" -name 'Moravik_*.jpg')"
wait_for 50 cmp -s "$moved/Moravik_BT/Moravik_0.jpg" "${sources[0]}" ||
    fail "the saved picture differs from ${sources[0]}"
[ ! -e "$usual/Moravik_BT" ] || fail "the program made $usual/Moravik_BT too"
[ -z "$(ls -A "$work/program")" ] || fail "the program saved where it started: $(ls "$work/program")"

key alt+F4
echo "pictures under Wine: the snapshot landed in the moved Pictures folder's Moravik_BT"
