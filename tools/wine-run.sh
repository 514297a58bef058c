#!/usr/bin/env bash
# Runs a Windows program of the build under Wine, for CTest and test discovery, in the prefix
# tools/wine-env.sh names (the tests' own), which tools/wine-prefix.sh prepares. The program's
# output goes through files: a Wine service that the run happens to start would otherwise inherit
# CTest's pipes and keep CTest (and test discovery) waiting until it ends. Wine's own error lines
# are kept aside and shown only when the run fails, with Wine's exit status, so a Wine that could
# not start the program never fails in silence.
set -euo pipefail
source "$(dirname "$0")/wine-env.sh"
make_wine_prefix "$WINEPREFIX"
# Wine's errors, but none of its chatter, unless the caller asked for other channels.
[ "$WINEDEBUG" = "-all" ] && export WINEDEBUG="-all,err+all"
out="$(mktemp)"
err="$(mktemp)"
# A run that CTest stops at its time limit shows what it had printed by then.
trap 'cat "$out"; cat "$err" >&2; rm -f "$out" "$err"; exit 143' TERM INT
status=0
wine "$@" </dev/null >"$out" 2>"$err" || status=$?
cat "$out"
if [ "$status" -eq 0 ]; then
    # Wine's lines read "0024:err:module:...": harmless when the program did its work.
    grep -avE '^[0-9a-f]{4}:(err|fixme|warn|trace):' "$err" >&2 || true
else
    cat "$err" >&2
    [ -s "$out" ] || [ -s "$err" ] ||
        echo "wine-run.sh: Wine ended with status $status and said nothing" >&2
    echo "wine-run.sh: wine $1 ended with status $status" >&2
fi
rm -f "$out" "$err"
exit "$status"
