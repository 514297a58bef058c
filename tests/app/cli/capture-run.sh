# What the end-to-end tests of moravik-capture share; source it from bash after x-session.sh.
# The caller sets "work", "capture" (the program), "launch" (an array: empty, or wine), "pids",
# and for start_camsim "camsim" and "images"; camsim_pid is set when camsim starts.

# The arguments each end-to-end script of moravik-capture on Linux takes (MORAVIK_CAPTURE CAMSIM
# IMAGE_FOLDER), a work folder named after the script, and the session's end on exit.
begin_run() {
    capture=$(realpath "$1")
    camsim=$(realpath "$2")
    images=$(realpath "$3")
    work=$(mktemp -d "/tmp/moravik_$(basename "$0" .sh).XXXXXX")
    pids=()
    launch=()
    trap end_session EXIT
}

fail() {
    echo "FAIL: $*" >&2
    umount "$work/full" 2>/dev/null || true
    for log in "$work"/*.log; do [ -f "$log" ] && sed "s|^|$(basename "$log"): |" "$log" >&2; done
    exit 1
}

stop_camsim() {
    kill "$camsim_pid" 2>/dev/null || true
    wait "$camsim_pid" 2>/dev/null || true
}

# In a /dev of its own (Linux): starts camsim with the given options as the only port,
# /dev/ttyUSB0, sending the pictures of "images"; sets camsim_pid.
start_camsim() {
    "$camsim" --images "$images" --rate 921600 "$@" >"$work/camsim.log" 2>&1 &
    camsim_pid=$!
    pids+=("$camsim_pid")
    wait_for 100 grep -q '^port list entry: COM1 (ttyUSB0)$' "$work/camsim.log" ||
        fail "camsim did not come up as COM1 (ttyUSB0)"
}

# camsim's link goes with it.
stop_camsim_and_link() {
    stop_camsim
    wait_for 50 test ! -e /dev/ttyUSB0 || fail "camsim's link stayed"
}

# Runs moravik-capture with the given options, in "$work/out" unless --folder says otherwise;
# sets status, and keeps its output in out.log and err.log.
run() {
    mkdir -p "$work/out"
    status=0
    (cd "$work/out" && "${launch[@]}" "$capture" --rate 921600 "$@" >"$work/out.log" \
        2>"$work/err.log") || status=$?
}

expect_status() {
    [ "$status" -eq "$1" ] || fail "$2: exit status $status, not $1 ($(tr -d '\r' <"$work/err.log"))"
}
