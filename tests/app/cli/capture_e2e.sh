#!/usr/bin/env bash
# moravik-capture against camsim, in a /dev of its own (tools/private-dev.sh): each exit status
# reached for real, the time-lapse's pace, and every saved file byte for byte what camsim sent,
# numbered after the highest already there.
# Usage: capture_e2e.sh MORAVIK_CAPTURE CAMSIM IMAGE_FOLDER
set -euo pipefail
if [ -z "${MORAVIK_PRIVATE_DEV:-}" ]; then
    exec "$(dirname "$0")/../../../tools/private-dev.sh" bash "$0" "$@"
fi
source "$(dirname "$0")/../../support/x-session.sh"  # wait_for, end_session
source "$(dirname "$0")/capture-run.sh"

begin_run "$@"
mapfile -t sources < <(find "$images" -maxdepth 1 -name '*.jpg' | sort)

count_saved() { find "$1" -name 'Moravik_*.jpg' | wc -l; }

# --- A user's shell on /dev/pts/0 that makes a /dev of its own, in which camsim's terminal is
# /dev/pts/0 too (both numbered 136:0): the shell holds its own terminal, not camsim's, so the
# port opens. Nothing else has a terminal in this /dev yet, so the test's is /dev/pts/0.
cat >"$work/clash.sh" <<'SH'
"$camsim" --images "$images" --rate 921600 >"$work/camsim.log" 2>&1 &
camsim_pid=$!
for _ in $(seq 100); do grep -q '^port list entry:' "$work/camsim.log" && break; sleep 0.1; done
[ "$(readlink -f /dev/ttyUSB0)" = /dev/pts/0 ] || { echo "camsim is not on /dev/pts/0" >&2; exit 9; }
mkdir -p "$work/out"
status=0
(cd "$work/out" && "$capture" --rate 921600 --count 1 >"$work/out.log" 2>"$work/err.log") ||
    status=$?
kill "$camsim_pid"
wait "$camsim_pid" 2>/dev/null
exit "$status"
SH
status=0
camsim=$camsim images=$images work=$work capture=$capture python3 - \
    "$(dirname "$0")/../../../tools/private-dev.sh" bash "$work/clash.sh" <<'PY' || status=$?
import os, subprocess, sys
master, slave = os.openpty()
assert os.ttyname(slave) == "/dev/pts/0", os.ttyname(slave)
sys.exit(subprocess.run(sys.argv[1:], stdin=slave).returncode)
PY
expect_status 0 "a port whose number the shell's terminal outside shares"
cmp -s "$work/out/Moravik_0.jpg" "${sources[0]}" || fail "the picture behind the clash"
rm -rf "$work/out"

# --- The port list, and a usage error that lists the ports.
start_camsim
[ "$("$capture" --list-ports)" = "COM1 (ttyUSB0)" ] || fail "--list-ports: $("$capture" --list-ports)"
run --count 1 --port COM7
expect_status 3 "an absent port"
grep -q 'COM1 (ttyUSB0)' "$work/err.log" || fail "the absent port's line does not list the ports"
run --count x
expect_status 2 "a malformed count"

# --- Three images, numbered after the highest already in the folder, byte for byte, in order;
# plain lines name the files.
mkdir -p "$work/out"
echo earlier >"$work/out/Moravik_7.jpg"
run --count 3
expect_status 0 "three images"
for k in 0 1 2; do
    cmp -s "$work/out/Moravik_$((8 + k)).jpg" "${sources[$k]}" ||
        fail "Moravik_$((8 + k)).jpg is not ${sources[$k]}"
done
[ "$(count_saved "$work/out")" -eq 4 ] || fail "three images saved $(count_saved "$work/out") files"
[ "$(cat "$work/out.log")" = "$(printf '%s\n' "$work"/out/Moravik_{8,9,10}.jpg)" ] ||
    fail "the lines were: $(cat "$work/out.log")"
rm -rf "$work/out"
stop_camsim_and_link

# --- A name template: the local date and time, a padded number counted on from the highest
# name of that template alone, and the lines and JSON name the files it made. Without {n} a
# taken name keeps its file and the picture is numbered. A name that leaves the folder is a
# usage error.
start_camsim
mkdir -p "$work/out"
for name in plant-2020-01-01-00-00-00-004.jpg plant-2020-01-01-00-00-00-12.jpg plant-9.jpg \
    Moravik_30.jpg still.jpg; do
    echo earlier >"$work/out/$name"
done
export TZ=MRV-5:45  # well off UTC, so a name in UTC would show
before=$(date +%F-%H-%M-%S)
run --count 3 --name 'plant-{date}-{time}-{n:3}.jpg'
after=$(date +%F-%H-%M-%S)
unset TZ
expect_status 0 "a name template"
mapfile -t saved <"$work/out.log"
[ "${#saved[@]}" -eq 3 ] || fail "a name template's lines: $(cat "$work/out.log")"
for k in 0 1 2; do
    [ "$(dirname "${saved[$k]}")" = "$work/out" ] || fail "image $k went to ${saved[$k]}"
    name=$(basename "${saved[$k]}")
    [[ $name =~ ^plant-([0-9]{4}(-[0-9]{2}){5})-00$((5 + k))\.jpg$ ]] || fail "image $k is $name"
    stamp=${BASH_REMATCH[1]}
    [[ ! $stamp < $before && ! $stamp > $after ]] ||
        fail "$name is not named in local time, from $before to $after"
    cmp -s "${saved[$k]}" "${sources[$k]}" || fail "$name is not ${sources[$k]}"
done
run --count 2 --json --name still.jpg
expect_status 0 "a name template without {n}"
python3 - "$work/out.log" "$work/out" "${sources[@]}" <<'PY' || fail "without {n}: $(cat "$work/out.log")"
import json, os, sys
saved = [json.loads(l) for l in open(sys.argv[1]) if '"saved"' in l]
assert [(e["number"], e["path"]) for e in saved] == [
    (k, os.path.join(sys.argv[2], "still-%d.jpg" % k)) for k in (1, 2)], saved
images = [open(source, "rb").read() for source in sys.argv[3:]]
for e in saved:
    data = open(e["path"], "rb").read()
    assert data in images and e["bytes"] == len(data), e
PY
[ "$(cat "$work/out/still.jpg")" = earlier ] || fail "still.jpg was replaced"
[ "$(find "$work/out" -type f | wc -l)" -eq 10 ] || fail "the folder holds $(ls "$work/out")"
run --count 1 --name '../escape-{n}.jpg'
expect_status 2 "a name outside the folder"
grep -q -- '--name' "$work/err.log" || fail "the name's mistake: $(cat "$work/err.log")"
[ -z "$(find "$work" -maxdepth 1 -name 'escape-*')" ] || fail "a picture left the folder"
rm -rf "$work/out"
stop_camsim_and_link

# --- Time-lapse: five requests at 1 s steps from the start, as JSON a parser reads.
start_camsim
run --count 5 --interval 1 --json --port /dev/ttyUSB0
expect_status 0 "time-lapse"
python3 - "$work/out.log" "${sources[@]}" <<'PY' || fail "the time-lapse's events: $(cat "$work/out.log")"
import json, sys
events = [json.loads(line) for line in open(sys.argv[1])]
saved = [e for e in events if e["event"] == "saved"]
assert len(saved) == 5, events
for k, e in enumerate(saved):
    assert e["number"] == k and e["bytes"] == len(open(e["path"], "rb").read()), e
    assert open(e["path"], "rb").read() == open(sys.argv[2 + k % 4], "rb").read(), e
    # Each request at its step; the answer takes some tens of milliseconds at 921600 baud.
    assert k <= e["seconds"] < k + 0.4, ("off its step", e)
assert saved[0]["time"].endswith("Z"), saved[0]
PY
rm -rf "$work/out"
stop_camsim_and_link

# --- A camera slower than the interval is not asked again while it is answering: each image
# comes a whole capture after the one before, never sooner, as an extra request would make it.
start_camsim --latency 1500
run --count 3 --interval 1 --json
expect_status 0 "a slow camera"
python3 - "$work/out.log" <<'PY' || fail "the slow camera was asked twice: $(cat "$work/out.log")"
import json, sys
saved = [json.loads(l)["seconds"] for l in open(sys.argv[1]) if '"saved"' in l]
assert len(saved) == 3, saved
assert all(b - a >= 1.9 for a, b in zip(saved, saved[1:])), saved
PY
rm -rf "$work/out"
stop_camsim_and_link

# --- A port another program has open is refused, with the viewer's reason.
start_camsim
exec 7<>/dev/ttyUSB0
run --count 1
exec 7>&-
expect_status 3 "a port in use"
grep -q 'in use by' "$work/err.log" || fail "the port in use: $(cat "$work/err.log")"

# --- A full disk: nothing partial is left, and the line names the file and the cause.
mkdir -p "$work/full"
mount -t tmpfs -o size=4k moravik-full "$work/full"
head -c 3000 /dev/zero >"$work/full/filler"  # the last page is taken
run --count 1 --folder "$work/full"
expect_status 6 "a full disk"
grep -q "$work/full/Moravik_0.jpg" "$work/err.log" || fail "the file is not named: $(cat "$work/err.log")"
[ "$(count_saved "$work/full")" -eq 0 ] || fail "a partial file was left: $(ls "$work/full")"
grep -q "No space left on device" "$work/err.log" || fail "the cause is not named: $(cat "$work/err.log")"
umount "$work/full"
stop_camsim_and_link

# --- A camera that does not answer.
start_camsim --no-answer
run --count 1 --timeout 1
expect_status 4 "a silent camera"
grep -q 'sent nothing for 1 s' "$work/err.log" || fail "the silence is not told: $(cat "$work/err.log")"
stop_camsim_and_link

# --- A camera that is sending is answering: at 4800 baud the first picture takes about 4 s on
# the line, longer than --timeout 1.5, and its bytes keep coming the whole time.
start_camsim --rate 4800
run --count 1 --timeout 1.5
expect_status 0 "a picture longer on the line than the timeout"
cmp -s "$work/out/Moravik_0.jpg" "${sources[0]}" || fail "the slow picture is not ${sources[0]}"
rm -rf "$work/out"
stop_camsim_and_link

# --- A link that drops with --no-reconnect: fewer images than asked.
start_camsim --hang-up-after 0.3
run --count 20 --no-reconnect --json
expect_status 5 "a lost link"
grep -q '"event":"link_lost"' "$work/out.log" || fail "no link_lost event: $(cat "$work/out.log")"
rm -rf "$work/out"
stop_camsim_and_link

# --- A link that drops and comes back: reconnected by itself, video and time-lapse go on. The
# time-lapse's drop cuts its first image (1.9 kB take 0.17 s at 115200 baud), whose request
# is then asked again.
for pace in "--count 40" "--count 2 --interval 1 --rate 115200 --timeout 8"; do
    start_camsim --hang-up-after "$([[ $pace == *interval* ]] && echo 0.1 || echo 0.3)" \
        --return-after 1 $([[ $pace == *interval* ]] && echo --rate 115200)
    # shellcheck disable=SC2086 # the pace is several words
    run --json $pace
    expect_status 0 "a link that comes back ($pace)"
    grep -q '"event":"link_lost"' "$work/out.log" && grep -q '"event":"reconnected"' "$work/out.log" ||
        fail "the drop and the return were not reported: $(cat "$work/out.log")"
    rm -rf "$work/out"
    stop_camsim_and_link
done

# --- Ctrl+C mid-image: status 130, what was saved is whole, nothing partial.
start_camsim --rate 9600
mkdir -p "$work/out"
(cd "$work/out" && exec "$capture" --rate 9600 --count 2 >"$work/out.log" 2>"$work/err.log") &
capture_pid=$!
sleep 1.5
kill -INT "$capture_pid"
status=0
wait "$capture_pid" || status=$?
expect_status 130 "SIGINT"
[ "$(count_saved "$work/out")" -eq 0 ] || fail "a partial image was saved: $(ls "$work/out")"
stop_camsim_and_link

echo "moravik-capture end to end: every status, time-lapse pace and bytes as expected"
