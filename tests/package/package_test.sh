#!/usr/bin/env bash
# Builds the Debian package from a finished build tree, unpacks it into a scratch root and
# checks what a user would get: the control fields, exactly the expected files with root
# ownership and sane modes, a valid desktop entry whose command and icon are in the package,
# icons of the sizes their folders claim, readable manual pages, a changelog of this version,
# stripped programs whose libraries resolve, and camsim and moravik-capture running from the
# unpacked root.
# Usage: package_test.sh CPACK BUILD_DIR VERSION
set -euo pipefail

cpack=$1
build=$(realpath "$2")
version=$3
work=$(mktemp -d /tmp/moravik_package.XXXXXX)
trap 'rm -rf "$work"' EXIT

failures=0
fail() {
    echo "FAIL: $*" >&2
    failures=$((failures + 1))
}

# Everything the package installs, and nothing else: no headers, static libraries, tests or
# benchmarks.
expected_files=(
    usr/bin/Moravik_BT
    usr/bin/camsim
    usr/bin/moravik-capture
    usr/share/applications/moravik-bt.desktop
    usr/share/doc/moravik-bt/changelog.gz
    usr/share/doc/moravik-bt/copyright
    usr/share/icons/hicolor/16x16/apps/moravik-bt.png
    usr/share/icons/hicolor/32x32/apps/moravik-bt.png
    usr/share/icons/hicolor/48x48/apps/moravik-bt.png
    usr/share/icons/hicolor/scalable/apps/moravik-bt.svg
    usr/share/man/man1/Moravik_BT.1.gz
    usr/share/man/man1/camsim.1.gz
    usr/share/man/man1/moravik-capture.1.gz
)

# The package goes to a folder of its own, so the build tree's own package is left alone.
if ! "$cpack" --config "$build/CPackConfig.cmake" -B "$work/out" >"$work/cpack.log" 2>&1; then
    cat "$work/cpack.log" >&2
    echo "FAIL: cpack did not build the package" >&2
    exit 1
fi
debs=("$work"/out/*.deb)
if [ ${#debs[@]} -ne 1 ] || [ ! -f "${debs[0]}" ]; then
    echo "FAIL: expected one .deb, found: ${debs[*]}" >&2
    exit 1
fi
deb=${debs[0]}
echo "package: $(basename "$deb")"

check_field() {
    local actual
    actual=$(dpkg-deb -f "$deb" "$1")
    [ "$actual" = "$2" ] || fail "control field $1 is '$actual', expected '$2'"
}
check_field Package moravik-bt
check_field Version "$version"
check_field Section graphics
check_field Architecture "$(dpkg --print-architecture)"
[ -n "$(dpkg-deb -f "$deb" Maintainer)" ] || fail "no Maintainer field"
[ "$(dpkg-deb -f "$deb" Description | wc -l)" -ge 2 ] || fail "no long description"

# The libraries come from dpkg-shlibdeps; the font is named by hand.
depends=$(dpkg-deb -f "$deb" Depends)
for package in libqt6widgets6 libqt6gui6 libqt6core6 libjpeg62-turbo fonts-wqy-microhei; do
    grep -Eq "(^|[ ,|])$package( |,|$)" <<<"$depends" || fail "Depends lacks $package: $depends"
done

# Modes and owners as the archive holds them: dpkg -x applies the modes but not the owners.
while read -r mode owner _ _ _ path _; do
    [ "$owner" = root/root ] || fail "$path is owned by $owner"
    case $mode in
        l*) fail "$path is a symbolic link" ;;
        ?????w???? | ????????w?) fail "$path is writable by group or others: $mode" ;;
    esac
done < <(dpkg-deb -c "$deb")

root=$work/root
dpkg -x "$deb" "$root"
(cd "$root" && find . ! -type d | sed 's|^\./||' | LC_ALL=C sort) >"$work/actual.txt"
printf '%s\n' "${expected_files[@]}" | LC_ALL=C sort >"$work/expected.txt"
if ! diff -u "$work/expected.txt" "$work/actual.txt" >"$work/files.diff"; then
    fail "the file list differs (- expected, + packaged):"
    cat "$work/files.diff" >&2
fi

desktop=$root/usr/share/applications/moravik-bt.desktop
if [ -f "$desktop" ]; then
    desktop-file-validate "$desktop" || fail "desktop-file-validate rejects the desktop entry"
    exec_line=$(sed -n 's/^Exec=//p' "$desktop")
    icon=$(sed -n 's/^Icon=//p' "$desktop")
    [ -x "$root/usr/bin/${exec_line%% *}" ] || fail "Exec=$exec_line is not a program in usr/bin"
    compgen -G "$root/usr/share/icons/hicolor/*/apps/$icon.*" >/dev/null ||
        fail "Icon=$icon is not in the hicolor theme"
fi

for size in 16 32 48; do
    png=$root/usr/share/icons/hicolor/${size}x${size}/apps/moravik-bt.png
    [ -f "$png" ] || continue
    file -b "$png" | grep -q "PNG image data, $size x $size," ||
        fail "$png is not a ${size}x${size} PNG: $(file -b "$png")"
done
svg=$root/usr/share/icons/hicolor/scalable/apps/moravik-bt.svg
[ ! -f "$svg" ] || file -b "$svg" | grep -q SVG || fail "$svg is not SVG: $(file -b "$svg")"

for page in Moravik_BT camsim moravik-capture; do
    gz=$root/usr/share/man/man1/$page.1.gz
    [ -f "$gz" ] || continue
    if ! gzip -dc "$gz" >"$work/$page.1"; then
        fail "$gz does not decompress"
        continue
    fi
    header=$(head -n 1 "$work/$page.1")
    [[ $header == ".TH ${page^^} 1 "* ]] || fail "$gz does not start a section 1 page: $header"
done

changelog=$root/usr/share/doc/moravik-bt/changelog.gz
if [ -f "$changelog" ]; then
    if gzip -dc "$changelog" >"$work/changelog" &&
        logged=$(dpkg-parsechangelog -l "$work/changelog" -S Version); then
        [ "$logged" = "$version" ] || fail "the changelog's latest entry is $logged, not $version"
    else
        fail "the changelog does not decompress or parse"
    fi
fi

for program in Moravik_BT camsim moravik-capture; do
    binary=$root/usr/bin/$program
    [ -f "$binary" ] || continue
    description=$(file -b "$binary")
    [[ $description == ELF* && $description == *", stripped"* ]] ||
        fail "$program is not a stripped ELF program: $description"
    if ldd "$binary" | grep -q "not found"; then
        fail "$program lacks libraries: $(ldd "$binary" | grep "not found")"
    fi
done

if [ -x "$root/usr/bin/moravik-capture" ]; then
    help=$("$root/usr/bin/moravik-capture" --help 2>&1) ||
        fail "moravik-capture --help from the unpacked root exited $?"
    [[ $help == "Usage: moravik-capture"* ]] || fail "moravik-capture --help printed: $help"
fi

if [ -x "$root/usr/bin/camsim" ]; then
    if help=$("$root/usr/bin/camsim" --help 2>&1); then
        [[ $help == "Usage: camsim"* ]] || fail "camsim --help printed: $help"
    else
        fail "camsim --help from the unpacked root exited $?"
    fi
fi

if [ "$failures" -ne 0 ]; then
    echo "$failures check(s) failed" >&2
    exit 1
fi
echo "package checks passed"
