#!/usr/bin/env bash
# moravik-capture.exe under Wine against camsim, which Wine serves as COM5: the port list, the
# images byte for byte as JSON a parser reads, names outside every ANSI code page, films ended
# whole by a logoff, and the exit statuses of an absent port, a silent camera and a lost link. In
# a /dev of its own (tools/private-dev.sh), so Wine finds none of the machine's serial ports.
# Usage: capture_wine.sh MORAVIK-CAPTURE.EXE CAMSIM IMAGE_FOLDER SEND-END-SESSION.EXE
set -euo pipefail
if [ -z "${MORAVIK_PRIVATE_DEV:-}" ]; then
    exec "$(dirname "$0")/../../../tools/private-dev.sh" bash "$0" "$@"
fi
source "$(dirname "$0")/../../support/x-session.sh"  # wait_for, start_wine_prefix, end_session
source "$(dirname "$0")/capture-run.sh"

capture=$(realpath "$1")
camsim=$2
[ -x "$camsim" ] || { echo "FAIL: no camsim at $camsim: build the default preset first" >&2; exit 1; }
camsim=$(realpath "$camsim")
images=$(realpath "$3")
end_session_exe=$(realpath "$4")
work=$(mktemp -d /tmp/moravik_capture_wine.XXXXXX)
pids=()
launch=(wine)
trap end_session EXIT
mapfile -t sources < <(find "$images" -maxdepth 1 -name '*.jpg' | sort)

start_wine_prefix "$work/prefix" || fail "no Wine prefix"
# The program's hidden window, which the session's end is sent to, needs a display driver: Wine's
# own null one, as there is no X server here. Wine's desktop takes its driver when it starts,
# which the first program did: the prefix's server starts again, and the desktop with it.
wine reg add 'HKCU\Software\Wine\Drivers' /v Graphics /d null /f >/dev/null 2>&1 ||
    fail "could not choose Wine's null display driver"
wineserver -k && wineserver -w && wineserver -p60 </dev/null >/dev/null 2>&1 ||
    fail "Wine's server did not start again"
# Windows keeps the list of serial ports for the session alone: after the new start.
wine reg add 'HKLM\HARDWARE\DEVICEMAP\SERIALCOMM' /v '\Device\Camsim' /d COM5 /f >/dev/null 2>&1 ||
    fail "could not register COM5"

start_camsim() {
    "$camsim" --images "$images" --rate 921600 --link "$WINEPREFIX/dosdevices/com5" "$@" \
        >"$work/camsim.log" 2>&1 &
    camsim_pid=$!
    pids+=("$camsim_pid")
    wait_for 100 grep -q '^port list entry under Wine: COM5' "$work/camsim.log" ||
        fail "camsim made no COM5"
}

start_camsim
[ "$(wine "$capture" --list-ports 2>/dev/null | tr -d '\r')" = COM5 ] || fail "--list-ports"
run --count 2 --json
expect_status 0 "two images"
python3 - "$work/out.log" "$work/out" "${sources[@]}" <<'PY' || fail "the images: $(cat "$work/out.log")"
import json, ntpath, os, sys
saved = [json.loads(l) for l in open(sys.argv[1]) if l.strip()]
assert [e["number"] for e in saved] == [0, 1], saved
for k, e in enumerate(saved):
    name = ntpath.basename(e["path"])
    data = open(os.path.join(sys.argv[2], name), "rb").read()
    assert data == open(sys.argv[3 + k], "rb").read() and e["bytes"] == len(data), e
PY
# A name template: Windows' local date, the number after the highest name of the template.
echo earlier >"$work/out/plant-2020-01-01-07.jpg"
before=$(date +%F)
run --count 2 --json --name 'plant-{date}-{n:2}.jpg'
after=$(date +%F)
expect_status 0 "a name template"
python3 - "$work/out.log" "$work/out" "$before" "$after" "${sources[@]}" <<'PY' || fail "the named images: $(cat "$work/out.log")"
import json, ntpath, os, re, sys
saved = [json.loads(l) for l in open(sys.argv[1]) if l.strip()]
images = [open(source, "rb").read() for source in sys.argv[5:]]
assert [e["number"] for e in saved] == [8, 9], saved
for e in saved:
    name = ntpath.basename(e["path"])
    date = re.fullmatch(r"plant-(\d{4}-\d\d-\d\d)-0%d\.jpg" % e["number"], name).group(1)
    assert sys.argv[3] <= date <= sys.argv[4], name
    data = open(os.path.join(sys.argv[2], name), "rb").read()
    assert data in images and e["bytes"] == len(data), e
PY
# A film through Windows' own file calls, read by ffprobe and ffmpeg; one that exists is left. At
# a camera's pace: camsim's forty small pictures a second would follow each other a tick apart.
stop_camsim
start_camsim --latency 50
rm -rf "$work/out"
run --count 6 --json --record film.avi
expect_status 0 "a film"
python3 "$(dirname "$0")/check-film.py" "$work/out/film.avi" "$work/out" --at-least 6 ||
    fail "the film"
run --count 2 --record film.avi
expect_status 6 "a film that exists"
python3 "$(dirname "$0")/check-film.py" "$work/out/film.avi" "$work/out" --at-least 6 ||
    fail "the film was written over"
# A folder, a name and a film outside every ANSI code page: taken as Windows keeps them, and
# told in the lines as UTF-8, unchanged in a file.
unicode='Bilder-Ünïcødé-相机'
rm -rf "$work/out"
run --count 2 --json --folder "$unicode" --name 'Bild-{n}-相机.jpg'
expect_status 0 "a folder and a name outside the code page"
python3 - "$work/out.log" "$work/out/$unicode" "${sources[@]}" <<'PY' || fail "the pictures outside the code page: $(cat "$work/out.log")"
import json, ntpath, os, sys
saved = [json.loads(l) for l in open(sys.argv[1], encoding="utf-8") if l.strip()]
images = [open(source, "rb").read() for source in sys.argv[3:]]
assert [e["number"] for e in saved] == [0, 1], saved
for e in saved:
    assert ntpath.basename(ntpath.dirname(e["path"])) == "Bilder-Ünïcødé-相机", e
    name = ntpath.basename(e["path"])
    assert name == "Bild-%d-相机.jpg" % e["number"], e
    assert open(os.path.join(sys.argv[2], name), "rb").read() in images, e
PY
run --count 6 --folder "$unicode" --record "$unicode/Film-$unicode.avi"
expect_status 0 "a film outside the code page"
python3 "$(dirname "$0")/check-film.py" "$work/out/$unicode/Film-$unicode.avi" "$work/out/$unicode" \
    --at-least 6 || fail "the film outside the code page"
grep -q "recorded .*Film-$unicode.avi" "$work/err.log" || fail "the film's line: $(cat "$work/err.log")"

# The user's session ends, as Windows tells the program's hidden window (a console handler is
# not told): a logoff, and the Restart Manager closing the program. Each stops the run as Ctrl+C
# does, with the film ended whole.
three_saved() { [ "$(grep -c '"event":"saved"' "$work/out.log")" -ge 3 ]; }
for reason in logoff closeapp; do
    rm -rf "$work/out"
    mkdir -p "$work/out"
    (cd "$work/out" && exec wine "$capture" --rate 921600 --count 0 --duration 60 --json \
        --record film.avi >"$work/out.log" 2>"$work/err.log") &
    run_pid=$!
    pids+=("$run_pid")
    wait_for 200 three_saved || fail "no pictures before the $reason"
    wine "$end_session_exe" MoravikCaptureSession "$reason" >"$work/end-session.log" 2>&1 ||
        fail "the $reason was not taken"
    status=0
    wait "$run_pid" || status=$?
    expect_status 130 "a $reason"
    grep -q '"event":"recorded"' "$work/out.log" || fail "the film of a $reason was not ended"
    python3 "$(dirname "$0")/check-film.py" "$work/out/film.avi" "$work/out" --at-least 3 ||
        fail "the film of a $reason"
done

run --count 1 --port COM7
expect_status 3 "an absent port"
stop_camsim

# The stream server in the Windows program: Wine's sockets are the host's, so curl and ffmpeg
# read it from here on loopback, every picture byte for byte one camsim sent.
start_camsim
mkdir -p "$work/out" "$work/ffmpeg"
(cd "$work/out" && wine "$capture" --rate 921600 --serve 127.0.0.1:0 --duration 15 --json \
    >"$work/out.log" 2>"$work/err.log") &
serve_pid=$!
pids+=("$serve_pid")
wait_for 200 grep -q '"event":"sharing"' "$work/out.log" || fail "no sharing event"
base=$(python3 -c '
import json, sys
for line in open(sys.argv[1]):
    event = json.loads(line)
    if event["event"] == "sharing":
        print(event["urls"][0].rsplit("/", 1)[0])
        break' "$work/out.log")
[[ $base =~ ^http://127\.0\.0\.1:[0-9]+$ ]] || fail "the stream's address: $base"
ffmpeg -nostdin -loglevel error -i "$base/stream.mjpg" -frames:v 8 -c copy -f image2 \
    "$work/ffmpeg/frame-%03d.jpg" || fail "ffmpeg did not read the stream"
curl -sf -m 10 -o "$work/snapshot.jpg" "$base/snapshot.jpg" || fail "curl got no snapshot"
curl -sf -m 10 "$base/status.json" | python3 -c '
import json, sys
status = json.load(sys.stdin)
assert status["state"] == "open" and "COM5" in status["port"], status' || fail "the status"
python3 - "$work/snapshot.jpg" "$work"/ffmpeg/frame-*.jpg "${sources[@]}" <<'PY' ||
import sys
got = sys.argv[1:10]
sent = {open(p, "rb").read() for p in sys.argv[10:]}
bad = [p for p in got if open(p, "rb").read() not in sent]
assert len(got) == 9 and not bad, "not sent by camsim: %s" % bad
PY
    fail "the pictures served"
status=0
wait "$serve_pid" || status=$?
expect_status 0 "a stream that ran its time"
stop_camsim

start_camsim --no-answer
run --count 1 --timeout 1
expect_status 4 "a silent camera"
stop_camsim

start_camsim --hang-up-after 0.3
run --count 20 --no-reconnect
expect_status 5 "a lost link"
stop_camsim
echo "moravik-capture.exe under Wine: images and exit statuses as expected"
