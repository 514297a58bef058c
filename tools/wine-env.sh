# What every run of the Windows tests under Wine exports; source it from bash. The tests' prefix
# is a folder of the Windows build's own, build-windows/wine-prefix, never the one a user tries
# the program in (such as ~/.wine-moravik), unless WINEPREFIX names another.
export WINEPREFIX="${WINEPREFIX:-$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)/build-windows/wine-prefix}"
export WINEARCH=win64
export WINEDEBUG="${WINEDEBUG:--all}"
export WINEDLLOVERRIDES="${WINEDLLOVERRIDES:-mscoree,mshtml=}"
