#!/usr/bin/env bash
# moravik-capture --serve and --folder - against camsim, in a /dev of its own, read by the
# programs users point at them: ffmpeg takes the MJPEG stream and the picture pipe, curl the
# snapshot, the status and the page, Python's JSON reader the status. Every picture a client
# gets is byte for byte one camsim sent. Loopback only.
# Usage: serve_e2e.sh MORAVIK_CAPTURE CAMSIM IMAGE_FOLDER
set -euo pipefail
if [ -z "${MORAVIK_PRIVATE_DEV:-}" ]; then
    exec "$(dirname "$0")/../../../tools/private-dev.sh" bash "$0" "$@"
fi
source "$(dirname "$0")/../../support/x-session.sh"  # wait_for, end_session
source "$(dirname "$0")/capture-run.sh"

begin_run "$@"
# The token, if one is made, goes into the test's own settings.
export XDG_CONFIG_HOME="$work/config"

# Whether every file given is byte for byte one of camsim's pictures.
all_sent() {
    python3 - "$images" "$@" <<'PY'
import glob, sys
sent = {open(p, "rb").read() for p in glob.glob(sys.argv[1] + "/*.jpg")}
bad = [p for p in sys.argv[2:] if open(p, "rb").read() not in sent]
sys.exit("not sent by camsim: %s" % bad if bad else 0)
PY
}

# Where the running moravik-capture's stream is, from its "sharing" event in out.log.
stream_base() {
    wait_for 100 grep -q '"event":"sharing"' "$work/out.log" || fail "no sharing event"
    python3 -c '
import json, sys
for line in open(sys.argv[1]):
    event = json.loads(line)
    if event["event"] == "sharing":
        print(event["urls"][0].rsplit("/", 1)[0])
        break' "$work/out.log"
}

# --- The stream, on a free loopback port, while pictures are saved as well.
start_camsim
mkdir -p "$work/out" "$work/ffmpeg"
"$capture" --rate 921600 --serve 127.0.0.1:0 --folder "$work/out" --duration 40 --json \
    >"$work/out.log" 2>"$work/err.log" &
serve_pid=$!
pids+=("$serve_pid")
base=$(stream_base) && [ -n "$base" ] || fail "no address for the stream"
[[ $base =~ ^http://127\.0\.0\.1:[0-9]+$ ]] || fail "the stream's address: $base"
grep -q "sharing $base/stream.mjpg" "$work/err.log" || fail "the address is not told on stderr"

ffmpeg -nostdin -loglevel error -i "$base/stream.mjpg" -frames:v 12 -c copy -f image2 \
    "$work/ffmpeg/frame-%03d.jpg" || fail "ffmpeg did not read the stream"
[ "$(find "$work/ffmpeg" -name 'frame-*.jpg' | wc -l)" -eq 12 ] || fail "ffmpeg got $(ls "$work/ffmpeg")"
all_sent "$work"/ffmpeg/frame-*.jpg || fail "ffmpeg's pictures"

# GStreamer splits the stream into its parts, each byte for byte a picture camsim sent.
mkdir -p "$work/gst"
timeout 30 gst-launch-1.0 -q souphttpsrc location="$base/stream.mjpg" num-buffers=40 ! \
    multipartdemux ! multifilesink location="$work/gst/part-%03d.jpg" >"$work/gst.log" 2>&1 ||
    fail "GStreamer did not read the stream"
[ "$(find "$work/gst" -name 'part-*.jpg' | wc -l)" -ge 5 ] || fail "GStreamer got $(ls "$work/gst")"
all_sent "$work"/gst/part-*.jpg || fail "GStreamer's pictures"

# A browser shows the page with the picture in it: the screenshot holds the colours of camsim's
# pictures (each one colour, save for a small corner) over much of a picture's area.
timeout 60 chromium --headless --no-sandbox --disable-gpu --user-data-dir="$work/chromium" \
    --screenshot="$work/page.png" --window-size=640,480 "$base/" >"$work/chromium.log" 2>&1 ||
    fail "Chromium took no screenshot"
python3 - "$work/page.png" "$images" <<'PY' || fail "the page's screenshot shows no picture"
import glob, subprocess, sys
def pixels(path):
    raw = subprocess.run(["ffmpeg", "-v", "error", "-i", path, "-f", "rawvideo", "-pix_fmt",
                          "rgb24", "-"], check=True, capture_output=True).stdout
    return [tuple(raw[i:i + 3]) for i in range(0, len(raw), 3)]
def commonest(path):
    counts = {}
    for p in pixels(path):
        counts[p] = counts.get(p, 0) + 1
    return max(counts, key=counts.get), len(pixels(path))
colours = []
for path in sorted(glob.glob(sys.argv[2] + "/*.jpg")):
    colour, area = commonest(path)
    colours.append(colour)
near = lambda p: any(sum(abs(a - b) for a, b in zip(p, c)) < 60 for c in colours)
shown = sum(1 for p in pixels(sys.argv[1]) if near(p))
assert shown > area // 2, "%d pixels of the pictures' colours %s, a picture has %d" % (
    shown, colours, area)
print("the page shows a picture: %d pixels of its colours" % shown)
PY

curl -sf -o "$work/snapshot.jpg" "$base/snapshot.jpg" || fail "curl got no snapshot"
all_sent "$work/snapshot.jpg" || fail "the snapshot"
curl -sf "$base/status.json" >"$work/status.json" || fail "curl got no status"
python3 - "$work/status.json" <<'PY' || fail "the status: $(cat "$work/status.json")"
import json, sys
status = json.load(open(sys.argv[1]))
assert status["state"] == "open" and status["port"] == "COM1 (ttyUSB0)", status
assert status["saved"] > 0 and status["imagesPerSecond"] > 0, status
PY
curl -sf "$base/" | grep -q 'stream.mjpg' || fail "the page does not show the stream"
headers=$(curl -sI "$base/snapshot.jpg")
grep -qi '^cache-control: no-store' <<<"$headers" || fail "a snapshot may be cached: $headers"
grep -qi '^access-control' <<<"$headers" && fail "a CORS header nobody asked for: $headers"
[ "$(curl -s -o /dev/null -w '%{http_code}' -H 'Host: evil.example' "$base/snapshot.jpg")" = 403 ] ||
    fail "a foreign Host was served on loopback"
kill -INT "$serve_pid"
status=0
wait "$serve_pid" || status=$?
expect_status 130 "a stream stopped with Ctrl+C"
all_sent "$work"/out/Moravik_*.jpg || fail "the saved pictures"
stop_camsim_and_link

# --- The link drops and comes back: a stream viewer stays connected through the gap, is sent
# the last picture again about once a second while the camera is away, and gets the pictures
# that come after its return.
start_camsim --hang-up-after 1 --return-after 1
"$capture" --rate 921600 --serve 127.0.0.1:0 --duration 20 --json \
    >"$work/out.log" 2>"$work/err.log" &
serve_pid=$!
pids+=("$serve_pid")
base=$(stream_base) && [ -n "$base" ] || fail "no address for the stream"
status=0
curl -sN --max-time 6 "$base/stream.mjpg" -o "$work/stream.bin" || status=$?
[ "$status" -eq 28 ] || fail "curl's stream ended before its time (exit status $status)"
grep -q '"event":"reconnected"' "$work/out.log" || fail "the link did not come back"
python3 - "$work/stream.bin" "$images" <<'PY' || fail "the stream through the drop"
import datetime, glob, re, sys
data = open(sys.argv[1], "rb").read()
sent = {open(p, "rb").read() for p in glob.glob(sys.argv[2] + "/*.jpg")}
parts = []  # (time, bytes) of every part read whole
for head in re.finditer(rb"--moravikframe\r\n((?:[^\r\n]+\r\n)+)\r\n", data):
    fields = dict(l.split(b": ", 1) for l in head.group(1).split(b"\r\n") if l)
    size = int(fields[b"Content-Length"])
    body = data[head.end():head.end() + size]
    if len(body) < size:
        break  # the last part, cut by curl's time
    stamp = fields[b"X-Timestamp"].decode().replace("Z", "+00:00")
    parts.append((datetime.datetime.fromisoformat(stamp), body))
assert len(parts) > 20, "only %d parts" % len(parts)
assert all(body in sent for _, body in parts), "a part camsim did not send"
times = [t for t, _ in parts]
assert times == sorted(times), "the parts' times go back"
# The gap: the longest wait between one picture's time and the next one's.
steps = [(b - a).total_seconds() for a, b in zip(times, times[1:])]
k = max(range(len(steps)), key=steps.__getitem__)
gap = steps[k]
assert gap >= 0.9, "no gap in the pictures' times: the longest step is %.2f s" % gap
last = times[k]
before = sum(1 for t in times if t < last)
after = sum(1 for t in times if t > last)
assert before > 0 and after > 0, "pictures before the gap %d, after %d" % (before, after)
# The last picture before the gap, again about once a second while the camera is away.
again = sum(1 for t in times if t == last) - 1
assert int(gap) - 1 <= again <= int(gap) + 1, "sent again %d times in a %.1f s gap" % (again, gap)
print("stream through the drop: %d before, %d after a %.1f s gap, the last one again %d times"
      % (before, after, gap, again))
PY
kill -INT "$serve_pid"
wait "$serve_pid" || true
stop_camsim_and_link

# --- Beyond loopback: every path needs the token the addresses carry, given in any of three
# ways; the stream alone saves nothing.
start_camsim
mkdir -p "$work/bare"
(cd "$work/bare" && "$capture" --rate 921600 --serve 0.0.0.0:0 --duration 20 \
    >"$work/out.log" 2>"$work/err.log") &
serve_pid=$!
pids+=("$serve_pid")
wait_for 100 grep -q 'sharing .*/stream.mjpg?token=' "$work/err.log" || fail "no address with its token"
url=$(grep -o 'http://[^ ]*/snapshot.jpg?token=[A-Za-z0-9_-]*' "$work/err.log")
token=${url##*token=}
port=$(sed -E 's|http://[^:/]+:([0-9]+)/.*|\1|' <<<"$url")
[ "$(stat -c %a "$XDG_CONFIG_HOME/Moravik_BT/Moravik_BT.conf")" = 600 ] ||
    fail "the token is kept in a file others may read"
grep -q "$token" "$XDG_CONFIG_HOME/Moravik_BT/Moravik_BT.conf" || fail "the token is not kept"
for path in / stream.mjpg snapshot.jpg status.json nothing; do
    code=$(curl -s -o /dev/null -m 5 -w '%{http_code}' "http://127.0.0.1:$port/${path#/}")
    [ "$code" = 401 ] || fail "/$path without the token: $code"
done
wait_for 50 curl -sf -o "$work/snap-query.jpg" "http://127.0.0.1:$port/snapshot.jpg?token=$token" ||
    fail "the token in the query"
curl -sf -o "$work/snap-bearer.jpg" -H "Authorization: Bearer $token" \
    "http://127.0.0.1:$port/snapshot.jpg" || fail "the token as a bearer"
curl -sf -o "$work/snap-basic.jpg" "http://viewer:$token@127.0.0.1:$port/snapshot.jpg" ||
    fail "the token as a password"
all_sent "$work"/snap-*.jpg || fail "the pictures served with the token"
kill -INT "$serve_pid"
wait "$serve_pid" || true
[ -z "$(ls -A "$work/bare")" ] || fail "the stream alone saved $(ls "$work/bare")"
# The token stays from run to run, so the addresses given out keep working.
(cd "$work/bare" && "$capture" --rate 921600 --serve 0.0.0.0:0 --duration 1 \
    >"$work/out.log" 2>"$work/err.log") || true
grep -q "token=$token" "$work/err.log" || fail "the token changed: $(cat "$work/err.log")"
stop_camsim_and_link

# --- The picture pipe: every picture back to back on standard output, as ffmpeg reads it.
start_camsim
mkdir -p "$work/pipe"
status=0
(cd "$work/pipe" && "$capture" --rate 921600 --folder - --count 5 2>"$work/err.log" |
    ffmpeg -nostdin -loglevel error -f mjpeg -i - -c copy -f image2 "$work/pipe/%d.jpg") ||
    status=$?
expect_status 0 "the picture pipe"
[ "$(find "$work/pipe" -name '*.jpg' | wc -l)" -eq 5 ] || fail "the pipe gave $(ls "$work/pipe")"
mapfile -t sources < <(find "$images" -maxdepth 1 -name '*.jpg' | sort)
for k in 1 2 3 4 5; do
    cmp -s "$work/pipe/$k.jpg" "${sources[$(((k - 1) % ${#sources[@]}))]}" ||
        fail "picture $k of the pipe"
done
stop_camsim_and_link
echo "serve_e2e: all passed"
