#!/usr/bin/env bash
# Installs what building, running and testing the viewer needs on Debian 12, from Debian's
# packages only. Installs nothing that is already there. With --viewer, only what building and
# running the viewer and camsim needs (the build still looks for the test libraries).
# Usage: setup-debian.sh [--viewer]
set -euo pipefail

viewer_packages=(
    cmake g++ make pkg-config
    libgtest-dev libgmock-dev libbenchmark-dev
    qt6-base-dev libqt6svg6 libjpeg62-turbo-dev
    # The stream server's HTTP: Boost.Beast and Asio, headers alone (the Windows build's too).
    libboost-dev
    fonts-wqy-microhei
)
packages=(
    "${viewer_packages[@]}"
    xvfb xauth xdotool openbox x11-utils imagemagick
    # Compiled objects kept between runs of the test command (tools/run-tests.sh).
    ccache
    clang libclang-rt-14-dev
    dpkg-dev desktop-file-utils file
    # The Windows program: cross compiler, GoogleTest's sources, Wine to run the tests, the
    # icon tools for the .ico, and the Chinese locale the Windows window is tried in.
    g++-mingw-w64-x86-64-posix googletest wine wine64 icoutils locales socat
    # The Windows installer (makensis) and what its test reads the packages with.
    nsis unzip python3
    # A lock folder that takes seconds to answer, to open a port slowly (FUSE).
    python3-fusepy
    # The films are read by real players' readers, the tests' alone: ffprobe and ffmpeg,
    # MediaInfo, GStreamer (gst-discoverer-1.0, and avidemux with jpegdec through gst-launch-1.0)
    # and VLC (cvlc, headless); the stream server is read by ffmpeg, curl, GStreamer and a
    # headless Chromium.
    ffmpeg mediainfo gstreamer1.0-plugins-base-apps vlc-bin vlc-plugin-base
    curl gstreamer1.0-tools gstreamer1.0-plugins-good chromium
    # A bus of the tests' own, for the viewer's watch of logind's sleep.
    dbus-daemon
)

full=1
if [ "${1:-}" = "--viewer" ]; then
    packages=("${viewer_packages[@]}")
    full=0
fi

sudo=()
[ "$(id -u)" -eq 0 ] || sudo=(sudo)

# Wine shows the Chinese texts through the zh_CN.UTF-8 locale; the tables and JSON the programs
# write are tested under de_DE.UTF-8, whose numbers have a decimal comma.
ensure_locale() {
    [ "$full" -eq 1 ] || return 0
    local name missing=0
    for name in zh_CN de_DE; do
        if ! locale -a 2>/dev/null | grep -qi "^$name\.utf-\?8\$"; then
            "${sudo[@]}" sed -i "s/^# *\($name.UTF-8 UTF-8\)/\1/" /etc/locale.gen
            missing=1
        fi
    done
    [ "$missing" -eq 0 ] || "${sudo[@]}" locale-gen >/dev/null
}

missing=()
for package in "${packages[@]}"; do
    if ! dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q "ok installed"; then
        missing+=("$package")
    fi
done
if [ ${#missing[@]} -eq 0 ]; then
    ensure_locale
    exit 0
fi

echo "Installing: ${missing[*]}"
"${sudo[@]}" apt-get update -q
DEBIAN_FRONTEND=noninteractive "${sudo[@]}" apt-get install -y -q --no-install-recommends "${missing[@]}"
ensure_locale
