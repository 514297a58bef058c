#!/usr/bin/env bash
# moravik-capture's films against camsim, in a /dev of its own (tools/private-dev.sh), checked by
# ffprobe and ffmpeg (check-film.py): every picture byte for byte and at the time it came on a
# lossy line of varying pace, a time-lapse at its real times or at a chosen rate, a run killed
# with SIGKILL, and a disk that fills up.
# Usage: record_e2e.sh MORAVIK_CAPTURE CAMSIM IMAGE_FOLDER
set -euo pipefail
if [ -z "${MORAVIK_PRIVATE_DEV:-}" ]; then
    exec "$(dirname "$0")/../../../tools/private-dev.sh" bash "$0" "$@"
fi
source "$(dirname "$0")/../../support/x-session.sh"  # wait_for, end_session
source "$(dirname "$0")/capture-run.sh"

begin_run "$@"
check_film="python3 $(dirname "$(realpath "$0")")/check-film.py"

saved_lines() { grep -c '"event":"saved"' "$work/out.log" || true; }
saved_at_least() { [ "$(saved_lines)" -ge "$1" ]; }

# --- A lossy line whose pace varies: every saved picture in the film, at the time it came.
start_camsim --latency 30:250 --drop-rate 0.0002 --seed 7 --lose-eoi 9
run --count 30 --json --record "$work/film.avi"
expect_status 0 "a recording"
$check_film "$work/film.avi" "$work/out" --at-least 30 || fail "the film"
grep -q '"event":"recorded","path":"'"$work/film.avi"'","pictures":30' "$work/out.log" ||
    fail "the end of the film was not told: $(cat "$work/out.log")"
# A film is never written over.
run --count 2 --record "$work/film.avi"
expect_status 6 "a film that exists"
grep -q "film.avi" "$work/err.log" || fail "the film is not named: $(cat "$work/err.log")"
$check_film "$work/film.avi" "$work/out" --at-least 30 || fail "the film was written over"
run --count 1 --record-rate 10
expect_status 2 "--record-rate without --record"
rm -rf "$work/out"
stop_camsim_and_link

# --- A time-lapse: at the real times, or one picture a frame at a chosen rate.
start_camsim
run --count 4 --interval 0.5 --json --record "$work/lapse.avi"
expect_status 0 "a time-lapse film"
$check_film "$work/lapse.avi" "$work/out" --at-least 4 --paced 0.5 || fail "the time-lapse film"
rm -rf "$work/out"
run --count 4 --interval 0.5 --json --record "$work/fast.avi" --record-rate 25
expect_status 0 "a time-lapse film at 25 frames a second"
$check_film "$work/fast.avi" "$work/out" --at-least 4 --rate 25/1 || fail "the fast time-lapse"
[ "$(ffprobe -v error -show_entries format=duration -of csv=p=0 "$work/fast.avi")" = 0.160000 ] ||
    fail "four pictures at 25 a second do not last 0.16 s"
rm -rf "$work/out"
stop_camsim_and_link

# --- Killed with SIGKILL: every picture saved 2 s before the kill plays.
start_camsim --latency 100
mkdir -p "$work/out"
(cd "$work/out" && exec "$capture" --rate 921600 --count 0 --json --record "$work/killed.avi" \
    >"$work/out.log" 2>"$work/err.log") &
capture_pid=$!
wait_for 200 saved_at_least 10 || fail "the killed run saved too little"
before=$(saved_lines)
sleep 2
kill -KILL "$capture_pid"
wait "$capture_pid" 2>/dev/null || true
$check_film "$work/killed.avi" "$work/out" --at-least "$before" || fail "the killed film"
rm -rf "$work/out"
stop_camsim_and_link

# --- A disk that fills up: the film stops whole at its last picture, the line names the film
# and the cause, and the pictures go on being saved elsewhere until then. A camera's pace, not
# camsim's fifty small pictures a second, which a film of 30 ticks a second puts a tick apart.
start_camsim --latency 50
mkdir -p "$work/full"
# Room for the film's reserved index and about a hundred pictures.
mount -t tmpfs -o size=400k moravik-full "$work/full"
run --count 0 --duration 60 --json --record "$work/full/film.avi"
expect_status 6 "a full disk under the film"
grep -q "$work/full/film.avi" "$work/err.log" || fail "the film is not named: $(cat "$work/err.log")"
grep -q "stopped: No space left on device" "$work/err.log" || fail "the cause: $(cat "$work/err.log")"
$check_film "$work/full/film.avi" "$work/out" --at-least 5 || fail "the film on the full disk"
umount "$work/full"
stop_camsim_and_link
echo "record_e2e: all passed"
