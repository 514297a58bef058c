#!/usr/bin/env bash
# Installs what building, running and testing the viewer needs on Debian 12, from Debian's
# packages only. Installs nothing that is already there.
set -euo pipefail

packages=(
    cmake g++ make pkg-config
    libgtest-dev libgmock-dev libbenchmark-dev
    qt6-base-dev libqt6svg6 libjpeg62-turbo-dev
    fonts-wqy-microhei
    xvfb xauth xdotool openbox x11-utils imagemagick
    clang libclang-rt-14-dev
    dpkg-dev desktop-file-utils file
)

missing=()
for package in "${packages[@]}"; do
    if ! dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q "ok installed"; then
        missing+=("$package")
    fi
done
[ ${#missing[@]} -eq 0 ] && exit 0

sudo=()
[ "$(id -u)" -eq 0 ] || sudo=(sudo)
echo "Installing: ${missing[*]}"
"${sudo[@]}" apt-get update -q
DEBIAN_FRONTEND=noninteractive "${sudo[@]}" apt-get install -y -q --no-install-recommends "${missing[@]}"
