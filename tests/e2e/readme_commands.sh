#!/usr/bin/env bash
# Every command in the README's shell blocks, run as a reader would run it, in a /dev of its own
# (tools/private-dev.sh) against camsim: moravik-capture's lines as they stand, and the
# tools/try-capture.sh and ffmpeg lines in a copy of the source tree's scripts that uses this
# build. A line that goes on until Ctrl+C gets one after a few seconds. Each must end with status
# 0, or 130 when it was stopped so; the film's pictures taken out by the README's ffmpeg line are
# the saved pictures, each once. A command no test runs is a README that has drifted: the two
# lines that set up and run the tests are CI's and the first command's, and must stand as .ci/run
# and the first command give them.
# Usage: readme_commands.sh SOURCE_DIR BUILD_DIR
set -euo pipefail
if [ -z "${MORAVIK_PRIVATE_DEV:-}" ]; then
    exec "$1/tools/private-dev.sh" bash "$0" "$@"
fi
source "$(dirname "$0")/../support/x-session.sh"  # wait_for, end_session

source_dir=$(realpath "$1")
build_dir=$(realpath "$2")
work=$(mktemp -d /tmp/moravik_readme.XXXXXX)
pids=()
trap end_session EXIT

fail() {
    echo "FAIL: $*" >&2
    for log in "$work"/*.log; do [ -f "$log" ] && sed "s|^|$(basename "$log"): |" "$log" >&2; done
    exit 1
}

# The lines of the README's ```sh blocks, as written.
mapfile -t lines < <(awk '/^```sh$/ { on = 1; next } /^```/ { on = 0 } on' "$source_dir/README.md")
[ "${#lines[@]}" -gt 0 ] || fail "the README has no shell block"

# A reader's home and a source tree whose scripts run on this build; moravik-capture on the path
# as the package installs it.
mkdir -p "$work/home" "$work/tree/tools" "$work/bin"
cp "$source_dir"/tools/{private-dev.sh,simulated-camera.sh,try-capture.sh} "$work/tree/tools/"
ln -s "$build_dir/moravik-capture" "$work/bin/moravik-capture"
export HOME=$work/home MORAVIK_BUILD_DIR=$build_dir PATH=$work/bin:$PATH

# Runs one line with bash in folder $1; a line that has not ended after $2 seconds gets Ctrl+C.
run_line() {
    local folder=$1 seconds=$2 line=$3 status=0
    (cd "$folder" && timeout --preserve-status -s INT "$seconds" bash -c "$line" \
        >"$work/out.log" 2>"$work/err.log") || status=$?
    [ "$status" -eq 0 ] || [ "$status" -eq 130 ] || fail "\"$line\" ended with status $status"
}

ran=0
for line in "${lines[@]}"; do
    case $line in
    "tools/setup-debian.sh --viewer && tools/try-viewer.sh")
        # The first command; the viewer's own end-to-end test runs the window.
        grep -q 'build_programs Moravik_BT moravik-capture camsim' "$source_dir/tools/try-viewer.sh" ||
            fail "tools/try-viewer.sh no longer builds what the README says"
        ;;
    "tools/setup-debian.sh && tools/run-tests.sh")
        grep -qxF "$line" "$source_dir/.ci/run" || fail "CI does not run the README's \"$line\""
        ;;
    moravik-capture*)
        "$build_dir/camsim" >"$work/camsim.log" 2>&1 &
        camsim=$!
        pids+=("$camsim")
        wait_for 100 grep -q '^port list entry: COM1 (ttyUSB0)$' "$work/camsim.log" ||
            fail "camsim did not come up as COM1 (ttyUSB0)"
        run_line "$HOME" 5 "$line"
        if [[ $line == *--serve* ]]; then
            grep -q 'sharing http://127.0.0.1:8080/stream.mjpg' "$work/err.log" ||
                fail "\"$line\" did not say where it shares: $(cat "$work/err.log")"
        fi
        kill "$camsim"
        wait "$camsim" 2>/dev/null || true
        wait_for 50 test ! -e /dev/ttyUSB0 || fail "camsim's link stayed"
        ran=$((ran + 1))
        ;;
    tools/try-capture.sh* | ffmpeg*)
        # try-capture.sh makes its own /dev, as from a user's terminal.
        MORAVIK_PRIVATE_DEV='' run_line "$work/tree" 8 "$line"
        ran=$((ran + 1))
        ;;
    *)
        fail "no test runs the README's \"$line\""
        ;;
    esac
done
[ "$ran" -gt 0 ] || fail "no moravik-capture line was run"

# What the lines promise, where a reader looks for it.
pictures=$work/tree/build/pictures
[ -s "$HOME/pictures/Moravik_0.jpg" ] || fail "--folder ~/pictures saved nothing"
[ "$(head -c 2 "$HOME/now.jpg" | od -An -tx1 | tr -d ' ')" = ffd8 ] || fail "now.jpg is no JPEG"
ls "$HOME"/plant-*-0000.jpg >/dev/null || fail "no dated name: $(ls "$HOME")"
ffprobe -v error "$HOME/lapse.avi" || fail "lapse.avi does not open"
python3 - "$HOME/three.mjpeg" <<'PY' || fail "three.mjpeg does not hold the three piped pictures"
import sys
data = open(sys.argv[1], "rb").read()
assert data.startswith(b"\xff\xd8") and data.count(b"\xff\xd9") >= 3, len(data)
PY
python3 - "$pictures" <<'PY' || fail "the frames taken out of film.avi are not its pictures, each once"
import glob, os, sys
folder = sys.argv[1]
frames = [open(f, "rb").read() for f in sorted(glob.glob(os.path.join(folder, "frame-*.jpg")))]
rows = open(os.path.join(folder, "film.csv")).read().splitlines()[1:]
assert len(frames) == len(rows) >= 2, (len(frames), len(rows))
saved = {open(f, "rb").read() for f in glob.glob(os.path.join(folder, "Moravik_*.jpg"))}
assert all(frame in saved for frame in frames) and len(set(frames)) == len(frames)
PY
echo "readme_commands: $ran lines run as written"
