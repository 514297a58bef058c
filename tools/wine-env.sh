# What every run of the Windows tests under Wine exports; source it from bash. The tests' prefix
# is a folder of the Windows build's own, build-windows/wine-prefix, never the one a user tries
# the program in (such as ~/.wine-moravik), unless WINEPREFIX names another. Every prefix is a
# copy of one made once, build-windows/wine-template (tools/wine-prefix.sh), as making one with
# wineboot takes many seconds.
moravik_root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
export WINEPREFIX="${WINEPREFIX:-$moravik_root/build-windows/wine-prefix}"
export MORAVIK_WINE_TEMPLATE="${MORAVIK_WINE_TEMPLATE:-$moravik_root/build-windows/wine-template}"
export WINEARCH=win64
export WINEDEBUG="${WINEDEBUG:--all}"
export WINEDLLOVERRIDES="${WINEDLLOVERRIDES:-mscoree,mshtml=}"
unset moravik_root

# Makes $1 a prefix, a copy of the template (made first when there is none), unless it is there,
# and starts its server for the run: it stays a minute after its last program, so the tests do
# not start it again and again, and then ends with Wine's services, leaving nothing behind. The
# template's own server has ended before it is copied, so its registry is on the disk whole.
make_wine_prefix() {
    local prefix=$1 lock
    mkdir -p "$(dirname "$MORAVIK_WINE_TEMPLATE")"
    # Tests side by side make the template once.
    exec {lock}>"$MORAVIK_WINE_TEMPLATE.lock"
    flock "$lock"
    if [ ! -f "$MORAVIK_WINE_TEMPLATE/system.reg" ]; then
        rm -rf "$MORAVIK_WINE_TEMPLATE"
        mkdir -p "$MORAVIK_WINE_TEMPLATE"
        local status=0
        WINEPREFIX=$MORAVIK_WINE_TEMPLATE wineboot --init >"$MORAVIK_WINE_TEMPLATE.log" 2>&1 ||
            status=$?
        WINEPREFIX=$MORAVIK_WINE_TEMPLATE wineserver -w
        # Wine links the user's folders (Pictures, Documents, ...) to $HOME: in a copy they are
        # folders of the prefix's own, so a test never writes into anyone's home.
        local folder
        for folder in "$MORAVIK_WINE_TEMPLATE"/drive_c/users/*/*; do
            if [ -L "$folder" ]; then
                rm "$folder"
                mkdir "$folder"
            fi
        done
        if [ "$status" -ne 0 ] || [ ! -f "$MORAVIK_WINE_TEMPLATE/system.reg" ]; then
            echo "wineboot could not make a Wine prefix (status $status):" >&2
            cat "$MORAVIK_WINE_TEMPLATE.log" >&2
            rm -rf "$MORAVIK_WINE_TEMPLATE"
            exec {lock}>&-
            return 1
        fi
    fi
    exec {lock}>&-
    if [ ! -f "$prefix/system.reg" ]; then
        mkdir -p "$prefix"
        cp -a "$MORAVIK_WINE_TEMPLATE/." "$prefix/"
    fi
    # It fails only when a server runs already, which is what is wanted.
    WINEPREFIX=$prefix wineserver -p60 </dev/null >/dev/null 2>&1 || true
}
