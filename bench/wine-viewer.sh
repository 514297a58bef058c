#!/usr/bin/env bash
# Measures Moravik_BT.exe under Wine against paced camsim, from the outside: camsim plays the
# camera on COM5 of a prefix of its own, the program is driven with the keyboard on Xvfb (Open,
# then Video), and the figures come from when camsim wrote each image's last byte (its log line,
# timestamped as it arrives) and when the program closed each file (the file's modification time).
# Prints "key value" lines: images, image_bytes, efficiency, latency_median_ms, latency_max_ms.
# Usage: wine-viewer.sh MORAVIK_BT.EXE CAMSIM RATE SIZE SECONDS
set -euo pipefail
source "$(dirname "$0")/../tests/support/x-session.sh"

viewer=$(realpath "$1")
camsim=$(realpath "$2")
rate=$3
size=$4
seconds=$5
work=$(mktemp -d /tmp/moravik_wine_bench.XXXXXX)
pids=()

trap end_session EXIT
fail() { echo "wine-viewer: $*" >&2; exit 1; }

# Alt+Space must reach the program: it picks the rate in the window menu.
start_x_session_keys_to_program || fail "no X session"
start_wine_prefix "$work/prefix" || fail "no Wine prefix"

# Each line of camsim's log with the moment it arrived.
"$camsim" --size "$size" --rate "$rate" --link "$WINEPREFIX/dosdevices/com5" > >(
    while IFS= read -r line; do echo "$EPOCHREALTIME $line"; done >"$work/camsim.log") &
pids+=($!)
wait_for 100 test -L "$WINEPREFIX/dosdevices/com5" || fail "camsim made no link"
wine reg add 'HKLM\HARDWARE\DEVICEMAP\SERIALCOMM' /v '\Device\Camsim' /t REG_SZ /d COM5 /f \
    >/dev/null 2>&1

mkdir "$work/out"
(cd "$work/out" && exec wine "$viewer" >/dev/null 2>&1) &
pids+=($!)
window=$(timeout 30 xdotool search --sync --onlyvisible --name '^Moravik_BT$' | head -n 1)
[ -n "$window" ] || fail "the window did not appear"
xdotool windowactivate --sync "$window" >/dev/null 2>&1 || true
sleep 1
# The port list holds COM1 and COM5; pick COM5 and, unless it is the default, the camera's rate
# in the window menu (its rates, lowest first, reached with the arrow keys), open it, tick Video.
xdotool key --clearmodifiers --delay 80 Down Down
rates=(9600 19200 38400 57600 115200 230400 460800 921600 1000000 1500000 2000000 3000000)
for i in "${!rates[@]}"; do
    if [ "${rates[$i]}" = "$rate" ] && [ "$rate" != 115200 ]; then
        xdotool key --clearmodifiers --delay 80 alt+space
        sleep 0.5
        xdotool key --clearmodifiers --delay 80 b
        sleep 0.3
        for ((k = 0; k < i; k++)); do xdotool key --clearmodifiers Down; done
        xdotool key --clearmodifiers Return
        sleep 0.3
    fi
done
xdotool key --clearmodifiers --delay 80 Tab space
sleep 1
xdotool key --clearmodifiers --delay 80 Tab Tab space
sleep "$seconds"
xdotool key --clearmodifiers --delay 80 space
sleep 1

# Image k (from 0) of the log went into Moravik_k.jpg.
mapfile -t sent < <(sed -n 's/^\([0-9.]*\) image [0-9]*: \([0-9]*\) bytes.*/\1 \2/p' "$work/camsim.log")
count=0
lat=()
first_t=""
last_t=""
bytes=0
for ((k = 0; k < ${#sent[@]}; k++)); do
    file="$work/out/Moravik_$k.jpg"
    [ -f "$file" ] || break
    read -r t_sent n <<<"${sent[$k]}"
    t_saved=$(stat -c %.9Y "$file")
    [ "$(stat -c %s "$file")" -eq "$n" ] || fail "Moravik_$k.jpg is not the $n bytes camsim sent"
    lat+=("$(awk -v a="$t_saved" -v b="$t_sent" 'BEGIN { printf "%.3f", (a - b) * 1000 }')")
    if [ -z "$first_t" ]; then first_t=$t_saved; else bytes=$((bytes + n)); fi
    last_t=$t_saved
    count=$((count + 1))
done
[ "$count" -ge 3 ] || fail "only $count images arrived"
grep -q "viewer asks at $rate baud" "$work/camsim.log" || fail "the program did not ask at $rate baud"
echo "images $count"
echo "image_bytes $((bytes / (count - 1)))"
awk -v b="$bytes" -v r="$rate" -v t0="$first_t" -v t1="$last_t" \
    'BEGIN { printf "efficiency %.4f\n", b / (r / 10 * (t1 - t0)) }'
printf '%s\n' "${lat[@]:1}" | sort -n | awk '{ v[NR] = $1 } END {
    printf "latency_median_ms %.2f\nlatency_max_ms %.2f\n", v[int((NR + 1) / 2)], v[NR] }'
