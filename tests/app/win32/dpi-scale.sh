#!/usr/bin/env bash
# The window on a display scaled to 150 %: the host test that checks that no control cuts its
# text runs in a prefix of its own at 96 DPI and then at 144 DPI (LogPixels, as the display
# settings set it), and the window's client area must grow by 1.5; the tests of the
# window's icons and of a change of scale run at both as well.
# Usage: dpi-scale.sh WIN32_HOST_TESTS
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
source "$here/../../support/x-session.sh"
tests=$(realpath "$1")
work=$(mktemp -d /tmp/moravik_dpi.XXXXXX)
pids=()
trap end_session EXIT
fail() {
    echo "FAIL: $*" >&2
    exit 1
}

start_x_session || fail "no X session"
# With them, at each scale: the title bar's icon is the icon's own image for it, and a change of
# scale from there redoes the icon and the dropped list.
filter=--gtest_filter=Win32DialogHostTest.NothingIsCutAtTheDisplaysScale:Win32DialogHostTest.WindowIconsAndDragIconAreTheApplicationIcon:Win32DialogHostTest.AChangeOfScaleRedoesTheSmallIconAndTheDroppedWidth
size_at() {
    local output
    output=$("$here/../../../tools/wine-run.sh" "$tests" "$filter" 2>&1) ||
        fail "the test failed at $1 DPI: $output"
    sed -n 's/^client \([0-9]*\) x \([0-9]*\) at .*/\1 \2/p' <<<"$output"
}

# Both scales in one prefix of the test's own: Wine's desktop process of a prefix stays on the
# display it was started for, and other tests use the suite's prefix meanwhile.
start_wine_prefix "$work/prefix" || fail "no Wine prefix"
read -r w96 h96 < <(size_at 96)
wineserver -k 2>/dev/null || true
wineserver -p </dev/null >/dev/null 2>&1
wine reg add 'HKCU\Control Panel\Desktop' /v LogPixels /t REG_DWORD /d 144 /f >/dev/null 2>&1 ||
    fail "could not set 144 DPI"
wineserver -k 2>/dev/null || true
wineserver -p </dev/null >/dev/null 2>&1
read -r w144 h144 < <(size_at 144)
[ -n "${w96:-}" ] && [ -n "${w144:-}" ] || fail "no sizes: ${w96:-?} and ${w144:-?}"
# Dialog units follow the font, whose size is rounded to whole pixels: 1.5 within 0.1.
awk -v a="$w96" -v b="$w144" -v c="$h96" -v d="$h144" \
    'BEGIN { rw = b / a; rh = d / c; exit !(rw > 1.4 && rw < 1.6 && rh > 1.4 && rh < 1.6) }' ||
    fail "the client area went from ${w96}x${h96} to ${w144}x${h144}, not by 1.5"
echo "client area ${w96}x${h96} at 96 DPI, ${w144}x${h144} at 144 DPI; no control cuts its text"
