#!/usr/bin/env bash
# The viewer started where no display can be reached, once with DISPLAY unset and once naming a
# display nobody serves: it must say so in one line on stderr and end with status 1, not abort
# with a core dump. Its command line needs no display: --help answers, a malformed --rate is one
# line on stderr and status 2.
# Usage: no_display.sh VIEWER
set -euo pipefail

viewer=$(realpath "$1")
work=$(mktemp -d /tmp/moravik_nodisplay.XXXXXX)
trap 'rm -rf "$work"' EXIT
cd "$work"
# An abort would leave its core here for the check below, wherever the system's setting allows.
ulimit -c unlimited 2>/dev/null || true

failed=0
fail() {
    echo "FAIL ($1): $2" >&2
    failed=1
}

check() {
    local label=$1 shown=$2
    shift 2
    local status=0 before=$failed
    failed=0
    timeout 30 env -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM "$@" "$viewer" 2>"$work/stderr" \
        >/dev/null || status=$?
    [ "$status" -eq 1 ] || fail "$label" "exit status $status, 1 expected"
    [ "$(wc -l <"$work/stderr")" -eq 1 ] || fail "$label" "one line on stderr expected"
    local expected="Moravik_BT: cannot open the display \"$shown\""
    local line
    line=$(head -n 1 "$work/stderr")
    [ "$line" = "$expected" ] || [[ "$line" == "$expected ("*")" ]] ||
        fail "$label" "the line should begin with: $expected"
    if compgen -G "$work/core*" >/dev/null; then
        fail "$label" "a core dump was left"
        rm -f "$work"/core*
    fi
    [ "$failed" -eq 0 ] || sed 's/^/  stderr: /' "$work/stderr" >&2
    [ "$before" -eq 0 ] || failed=1
}

check "DISPLAY unset" "(not set)" -u DISPLAY
check "DISPLAY=:999" ":999" DISPLAY=:999

# check_command_line LABEL STATUS ARGUMENTS...: the exit status, and for status 2 one line on
# stderr naming --rate.
check_command_line() {
    local label=$1 expected=$2 status=0
    shift 2
    timeout 30 env -u DISPLAY -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM "$viewer" "$@" \
        >"$work/stdout" 2>"$work/stderr" || status=$?
    [ "$status" -eq "$expected" ] || fail "$label" "exit status $status, $expected expected"
    if [ "$expected" -eq 2 ]; then
        [ "$(wc -l <"$work/stderr")" -eq 1 ] || fail "$label" "one line on stderr expected"
        grep -q '^Moravik_BT: --rate' "$work/stderr" || fail "$label" "the line should name --rate"
    fi
}
check_command_line "--rate fast" 2 --rate fast
check_command_line "--rate 0" 2 --rate=0
check_command_line "--rate with nothing after it" 2 --rate
check_command_line "--help" 0 --help
grep -q -- '--rate N' "$work/stdout" || fail "--help" "it should name --rate N"
exit "$failed"
