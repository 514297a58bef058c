#!/usr/bin/env bash
# Builds the Windows installer and the portable .zip from a finished Windows build tree and
# checks what a Windows user gets, under Wine in a fresh prefix of its own:
# - the .zip holds exactly the program, the licence and the read-me, as Windows text files;
# - the program and the 64-bit installer carry this version and the program's icon;
# - a silent install puts exactly the expected files into Program Files\Moravik_BT, a Start-menu
#   shortcut that starts the program with --pictures (it finds the user's Pictures folder
#   itself) in its own folder, with its icon, and an "Apps & features" entry with version,
#   publisher and icon; it makes no folder of pictures and leaves nothing that runs at logon
#   (an earlier version's Active Setup entry goes);
# - the shortcut starts the program, whose window appears, with --pictures; while it runs, a
#   silent install ends with exit code 2 and changes no installed file; closed, a
#   second install replaces the installed version;
# - a silent uninstall leaves no file, shortcut or registry key of it behind, and leaves a
#   picture saved in the Pictures folder where it was.
# Usage: windows_installer.sh CPACK BUILD_DIR VERSION
set -euo pipefail
here=$(dirname "$(realpath "$0")")
source "$here/../support/x-session.sh"

cpack=$1
build=$(realpath "$2")
version=$3
source_root=$(realpath "$here/../..")
files="python3 $here/win_files.py"
work=$(mktemp -d /tmp/moravik_installer.XXXXXX)
pids=()
trap end_session EXIT

failures=0
fail() {
    echo "FAIL: $*" >&2
    failures=$((failures + 1))
}
stop() {
    fail "$@"
    exit 1
}
# One line of a win_files.py listing: field NAME of the lines in $1.
field() { sed -n "s/^$2=//p" <<<"$1"; }

# The packages go to a folder of their own, so the build tree's own are left alone. They are
# made while Wine makes its prefix.
"$cpack" --config "$build/CPackConfig.cmake" -B "$work/out" >"$work/cpack.log" 2>&1 &
cpack_pid=$!
pids+=($cpack_pid)

# A fresh prefix and a home of the test's own: Wine links the Pictures folder into $HOME, and
# the shortcuts it would mirror into the desktop's menu stay out of the way.
export HOME=$work/home
mkdir -p "$HOME"
start_x_session || stop "no X session"
start_wine_prefix "$work/prefix" || stop "no Wine prefix"
export WINEDLLOVERRIDES="$WINEDLLOVERRIDES;winemenubuilder.exe=d"

if ! wait "$cpack_pid"; then
    cat "$work/cpack.log" >&2
    stop "cpack did not build the packages"
fi
setup=$work/out/Moravik_BT-$version-win64.exe
zip=$work/out/Moravik_BT-$version-win64.zip
[ -f "$setup" ] && [ -f "$zip" ] || stop "expected $(basename "$setup") and $(basename "$zip"), found: $(ls "$work/out")"
echo "installer: $(stat -c %s "$setup") bytes, portable: $(stat -c %s "$zip") bytes"

# The portable download: four files at the top, text files with CR LF line ends.
unzip -q "$zip" -d "$work/portable"
listing=$(cd "$work/portable" && find . ! -type d | sed 's|^\./||' | LC_ALL=C sort | tr '\n' ' ')
[ "$listing" = "LICENSE.txt Moravik_BT.exe README.txt moravik-capture.exe " ] ||
    fail "the .zip holds: $listing"
for text in LICENSE.txt README.txt; do
    [ -f "$work/portable/$text" ] || continue
    bare=$(grep -c $'[^\r]$\|^$' "$work/portable/$text" || true)
    [ "$bare" -eq 0 ] || fail "$text has $bare lines without CR LF"
done
tr -d '\r' <"$work/portable/LICENSE.txt" | cmp -s - "$source_root/res/copyright" ||
    fail "LICENSE.txt is not the licence text"
grep -q "Pictures\\\\Moravik_BT" "$work/portable/README.txt" || fail "README.txt does not say where pictures go"

# Version blocks and icons: the program's and the installer's.
program=$work/portable/Moravik_BT.exe
icon=$($files icons "$build/res/IDI_APP.ico") || stop "cannot read the build's icon"
check_pe() { # FILE WHAT
    local description block
    description=$(file -b "$1")
    [[ $description == "PE32+ executable (GUI) x86-64"* ]] || fail "$2 is not a 64-bit Windows program: $description"
    if block=$($files version "$1"); then
        grep -qx "fixed-file $version" <<<"$block" || fail "$2's file version is not $version: $block"
        grep -qx "fixed-product $version" <<<"$block" || fail "$2's product version is not $version"
        [ "$(field "$block" ProductVersion)" = "$version" ] || fail "$2's ProductVersion text is not $version"
        [ "$(field "$block" ProductName)" = Moravik_BT ] || fail "$2's ProductName is not Moravik_BT"
    else
        fail "$2 has no readable version block"
    fi
    [ "$($files icons "$1")" = "$icon" ] || fail "$2 does not carry the program's icon: $($files icons "$1")"
}
check_pe "$program" Moravik_BT.exe
check_pe "$setup" "the installer"
installer_block=$($files version "$setup" || true)

drive=$WINEPREFIX/drive_c
profile=$(wine cmd /c 'echo %USERPROFILE%' 2>/dev/null | tr -d '\r')
pictures=$(winepath -u "$profile\\Pictures\\Moravik_BT" 2>/dev/null)

# The headless program: a console program that runs from the unpacked .zip.
capture=$work/portable/moravik-capture.exe
[[ $(file -b "$capture") == "PE32+ executable (console) x86-64"* ]] ||
    fail "moravik-capture.exe is not a 64-bit console program: $(file -b "$capture")"
capture_help=$(wine "$capture" --help 2>/dev/null | tr -d '\r' || true)
[[ $capture_help == "Usage: moravik-capture"* ]] || fail "moravik-capture.exe --help printed: $capture_help"
uninstall_key='HKLM\Software\Microsoft\Windows\CurrentVersion\Uninstall\Moravik_BT'
active_setup_key='HKLM\Software\Microsoft\Active Setup\Installed Components\Moravik_BT'
# An earlier version's entry, which ran cmd.exe at every logon: the install removes it.
wine reg add "$active_setup_key" /v StubPath /t REG_EXPAND_SZ /d 'cmd.exe /c rem' /f /reg:64 \
    >/dev/null 2>&1 || stop "cannot write an earlier version's Active Setup entry"
# Everything of the prefix outside Wine's own folder, to compare after the uninstall; the
# pictures the program saves are the user's, which the uninstall keeps (checked below).
snapshot() {
    (cd "$drive" && find . -path ./windows -prune -o -name Temp -prune \
        -o -path './users/*/Pictures/Moravik_BT' -prune -o -print | LC_ALL=C sort)
}
snapshot >"$work/before.txt"

wine "$setup" /S >"$work/setup.log" 2>&1 || stop "the silent install exited $?"
installed="$drive/Program Files/Moravik_BT"
listing=$(cd "$installed" 2>/dev/null && find . ! -type d | sed 's|^\./||' | LC_ALL=C sort | tr '\n' ' ' || true)
[ "$listing" = "LICENSE.txt Moravik_BT.exe README.txt Uninstall.exe moravik-capture.exe " ] ||
    fail "Program Files\\Moravik_BT holds: $listing"
cmp -s "$installed/Moravik_BT.exe" "$program" || fail "the installed program differs from the portable one"
[ ! -e "$installed/Uninstall.exe" ] || [ "$($files icons "$installed/Uninstall.exe")" = "$icon" ] ||
    fail "the uninstaller does not carry the program's icon"
[ ! -e "$pictures" ] || fail "the installer made $profile\\Pictures\\Moravik_BT, which the first save makes"

# The Start-menu shortcut, for all users.
menu="$drive/ProgramData/Microsoft/Windows/Start Menu/Programs/Moravik_BT"
link="$menu/Moravik_BT.lnk"
exe='C:\Program Files\Moravik_BT\Moravik_BT.exe'
if shortcut=$($files lnk "$link"); then
    [ "$(field "$shortcut" target)" = "$exe" ] || fail "the shortcut points at $(field "$shortcut" target)"
    [ "$(field "$shortcut" icon)" = "$exe" ] && [ "$(field "$shortcut" icon-index)" = 0 ] ||
        fail "the shortcut's icon is $(field "$shortcut" icon),$(field "$shortcut" icon-index)"
    [ "$(field "$shortcut" arguments)" = --pictures ] ||
        fail "the shortcut passes \"$(field "$shortcut" arguments)\", not --pictures"
    [ "$(field "$shortcut" working-dir)" = 'C:\Program Files\Moravik_BT' ] ||
        fail "the shortcut starts in $(field "$shortcut" working-dir)"
else
    fail "no readable shortcut at $link"
fi
[ ! -e "$menu/Uninstall.lnk" ] || fail "the Start menu holds an Uninstall shortcut"

# The "Apps & features" entry.
declare -A want=(
    [DisplayName]=Moravik_BT
    [DisplayVersion]=$version
    [Publisher]=$(field "$installer_block" CompanyName)
    [DisplayIcon]=$exe
    [UninstallString]="\"C:\\Program Files\\Moravik_BT\\Uninstall.exe\""
)
entry=$(wine reg query "$uninstall_key" 2>/dev/null | tr -d '\r') || fail "no uninstall entry $uninstall_key"
for name in "${!want[@]}"; do
    value=$(sed -n "s/^ *$name *REG_SZ *//p" <<<"$entry")
    [ -n "$value" ] && [ "$value" = "${want[$name]}" ] || fail "$name is '$value', expected '${want[$name]}'"
done

# Nothing of the program runs at logon.
! wine reg query "$active_setup_key" /reg:64 >/dev/null 2>&1 ||
    fail "the install left an Active Setup entry $active_setup_key"

# Started from the shortcut, the program shows its window, told to save in the Pictures folder
# (where a picture lands is the end-to-end test's to check, with a camera).
wine start "$(winepath -w "$link" 2>/dev/null)" >"$work/start.log" 2>&1 || fail "the shortcut did not start"
window=$(timeout 30 xdotool search --sync --onlyvisible --name '^Moravik_BT$' | head -n 1) || true
if [ -n "$window" ]; then
    pid=$(xdotool getwindowpid "$window")
    tr '\0' ' ' <"/proc/$pid/cmdline" | grep -q -- ' --pictures' ||
        fail "the shortcut started $(tr '\0' ' ' <"/proc/$pid/cmdline")"
    # While it runs, a silent install changes no file and ends with exit code 2.
    installed_sums() {
        (cd "$installed" && find . -type f -print0 | LC_ALL=C sort -z | xargs -0 md5sum)
    }
    installed_sums >"$work/sums-before.txt"
    code=0
    timeout 120 wine "$setup" /S >"$work/setup-running.log" 2>&1 || code=$?
    [ "$code" -eq 2 ] || fail "a silent install while the program runs exited $code, not 2"
    installed_sums | diff -u "$work/sums-before.txt" - >"$work/running.diff" ||
        fail "the installed files changed while the program ran: $(cat "$work/running.diff")"
    wine reg query "$uninstall_key" >/dev/null 2>&1 ||
        fail "the uninstall entry went while the program ran"
    xdotool windowactivate --sync "$window" >/dev/null 2>&1 || true
    xdotool key --clearmodifiers alt+F4
    wait_for 100 sh -c "! kill -0 $pid 2>/dev/null" || fail "the program did not end on Alt+F4"
else
    fail "the program's window did not appear"
fi

# Closed, the program is replaced: the install removes the installed version and puts the same
# files back.
timeout 120 wine "$setup" /S >"$work/setup-again.log" 2>&1 ||
    fail "the silent install over the installed version exited $?"
listing=$(cd "$installed" 2>/dev/null && find . ! -type d | sed 's|^\./||' | LC_ALL=C sort | tr '\n' ' ' || true)
[ "$listing" = "LICENSE.txt Moravik_BT.exe README.txt Uninstall.exe moravik-capture.exe " ] ||
    fail "after the second install, Program Files\\Moravik_BT holds: $listing"
cmp -s "$installed/Moravik_BT.exe" "$program" ||
    fail "the program installed again differs from the portable one"
[ -e "$link" ] || fail "the second install left no Start-menu shortcut"

# A picture the user saved; the uninstaller must leave it.
mkdir -p "$pictures"
cp "$source_root/tests/data/e2e/img_0.jpg" "$pictures/Moravik_0.jpg"
# The uninstaller copies itself away and returns at once; the copy does the work.
wine "$installed/Uninstall.exe" /S >"$work/uninstall.log" 2>&1 || fail "the silent uninstall exited $?"
wait_for 300 sh -c "! test -e '$installed'" || fail "Program Files\\Moravik_BT is still there after the uninstall"
wait_for 100 sh -c "! wine reg query '$uninstall_key' >/dev/null 2>&1" || fail "the uninstall entry is still there"
snapshot | diff -u "$work/before.txt" - >"$work/left.diff" ||
    fail "the uninstall left or took files (- before the install, + after the uninstall): $(cat "$work/left.diff")"
for hive in HKLM HKCU; do
    if wine reg export "$hive\\Software" "$(winepath -w "$work/$hive.reg" 2>/dev/null)" /y >/dev/null 2>&1 &&
        iconv -f UTF-16LE -t UTF-8 "$work/$hive.reg" >"$work/$hive.txt"; then
        ! grep -i moravik "$work/$hive.txt" >"$work/keys" ||
            fail "the registry still names Moravik_BT under $hive: $(head -n 5 "$work/keys")"
    else
        fail "cannot export $hive\\Software"
    fi
done
cmp -s "$pictures/Moravik_0.jpg" "$source_root/tests/data/e2e/img_0.jpg" ||
    fail "the uninstall removed or changed the saved picture"

if [ "$failures" -ne 0 ]; then
    echo "$failures check(s) failed" >&2
    exit 1
fi
echo "installer checks passed: silent install, shortcut, uninstall entry, nothing at logon, window, silent uninstall"
