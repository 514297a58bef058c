# Shell pieces the end-to-end tests and the Wine benchmark share; source it from bash. The
# caller keeps the processes it must stop in the array "pids" and a scratch folder in "work".

# Waits up to $1 tenths of a second for the command after it to succeed.
wait_for() {
    local tenths=$1
    shift
    for ((i = 0; i < tenths; i++)); do
        if "$@"; then return 0; fi
        sleep 0.1
    done
    return 1
}

# Starts an X server on the first free display and a window manager on it, exports DISPLAY, and
# returns once the window manager has taken the screen. Arguments go to openbox.
start_x_session() {
    exec 3>"$work/display"
    Xvfb -displayfd 3 -screen 0 1024x768x24 -nolisten tcp >"$work/xvfb.log" 2>&1 &
    pids+=($!)
    wait_for 100 test -s "$work/display" || { echo "Xvfb did not start" >&2; return 1; }
    export DISPLAY=":$(head -n 1 "$work/display")"
    openbox "$@" >"$work/openbox.log" 2>&1 &
    pids+=($!)
    wait_for 100 sh -c 'xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q "window id"' ||
        { echo "openbox did not take the screen" >&2; return 1; }
}

# Like start_x_session, with a window manager that takes no keys or buttons of its own, so that
# Alt+Space reaches the program, whose window menu it opens.
start_x_session_keys_to_program() {
    cat >"$work/rc.xml" <<'XML'
<?xml version="1.0" encoding="UTF-8"?>
<openbox_config xmlns="http://openbox.org/3.4/rc">
  <focus><focusNew>yes</focusNew></focus>
  <keyboard></keyboard>
  <mouse></mouse>
</openbox_config>
XML
    start_x_session --config-file "$work/rc.xml"
}

# Makes a 64-bit Wine prefix at $1, a copy of the run's template, with its server persistent,
# and exports what Wine needs.
start_wine_prefix() {
    WINEPREFIX=$1
    source "$(dirname "${BASH_SOURCE[0]}")/../../tools/wine-env.sh"
    make_wine_prefix "$1"
}

# Ends what the caller started: the Wine server of a prefix made under "$work" (never another
# one), every process in "pids"; then removes "$work". For trap ... EXIT.
end_session() {
    [ "${WINEPREFIX:-}" != "$work/prefix" ] || wineserver -k 2>/dev/null || true
    for pid in "${pids[@]}"; do kill "$pid" 2>/dev/null || true; done
    wait 2>/dev/null || true
    rm -rf "$work"
}
