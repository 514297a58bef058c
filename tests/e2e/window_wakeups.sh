#!/usr/bin/env bash
# The real viewer (bench/ViewerPipelineBench: the window host offscreen, the window behaviour,
# CnComm on a pseudo-terminal, the store) in video mode against camsim pacing its line at
# 115200 baud in 64-byte pieces, as a camera's serial link delivers it. The window thread must
# wake about once per tick of the bar and the port's announcements, and up to three times per
# image (its end and the first bytes of the next, which the port announces at once, and the bar
# catching up with the last position while the line is quiet between them), not once per piece
# that arrives. Wake-ups are its voluntary context switches, which the harness reads
# from /proc/self/task/<tid>/status: steadier on a shared machine than CPU percentages.
# A busy machine adds a few (a lock taken while another thread holds it is one), so the test
# fails only past twice the expected count: still far below the 180 pieces a second that a
# window woken per piece would show.
# Usage: window_wakeups.sh HARNESS
set -euo pipefail

readonly TICKS_PER_SECOND=10 # the progress bar's and the port's tick of 100 ms
readonly WAKEUPS_PER_IMAGE=3
readonly SLACK_PER_SECOND=4
readonly SECONDS_MEASURED=6

harness=$1
work=$(mktemp -d /tmp/moravik_wakeups.XXXXXX)
trap 'rm -rf "$work"' EXIT
export QT_QPA_PLATFORM=offscreen XDG_RUNTIME_DIR=$work

"$harness" cpu --rate 115200 --chunk 64 --size 320x240 --seconds "$SECONDS_MEASURED" \
    >"$work/figures" 2>"$work/log" || { cat "$work/log" >&2; exit 1; }
figure() { sed -n "s/^$1 //p" "$work/figures"; }

images=$(figure images)
seconds=$(figure seconds)
wakeups=$(figure window_wakeups_per_second)
echo "window thread: $wakeups wake-ups a second with $images images in $seconds s"
[ "${images:-0}" -ge 3 ] || { echo "FAIL: only ${images:-no} images came" >&2; exit 1; }
awk -v w="$wakeups" -v n="$images" -v s="$seconds" -v t="$TICKS_PER_SECOND" \
    -v p="$WAKEUPS_PER_IMAGE" -v k="$SLACK_PER_SECOND" 'BEGIN {
        expected = t + p * n / s + k
        limit = 2 * expected
        if (w > limit) {
            printf "FAIL: %.1f wake-ups a second, more than twice the %.1f expected\n", w, expected > "/dev/stderr"
            exit 1
        }
    }'
