# What the end-to-end tests of moravik-capture share; source it from bash after x-session.sh.
# The caller sets "work", "capture" (the program), "launch" (an array: empty, or wine) and
# "camsim_pid" when it starts camsim.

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
