#!/usr/bin/env bash
# Runs a command with a /dev of its own, so that simulated cameras and the viewer never meet the
# machine's own serial devices: in a private mount namespace (inside a user namespace, which an
# ordinary user may make), /dev holds only what programs need (null, zero, random, the
# terminals, shared memory) and /run/lock, where serial programs keep their locks, is empty.
# camsim links its terminal there as the first free /dev/ttyUSB<k>, the viewer lists it alone,
# and adapters plugged into the machine are neither listed, locked nor opened.
# Usage: private-dev.sh COMMAND [ARG...]   or   private-dev.sh --check
# Exit status 3, with one line that says why, when this system does not allow it.
set -euo pipefail

if [ "${1:-}" = "--inside" ]; then
    shift
    staging=$(mktemp -d /tmp/moravik-dev.XXXXXX)
    mount -t tmpfs -o mode=0755,size=1m moravik-dev "$staging"
    for node in null zero full random urandom tty; do
        [ -e "/dev/$node" ] || continue
        touch "$staging/$node"
        mount --bind "/dev/$node" "$staging/$node"
    done
    # Pseudo-terminals of their own: camsim's among them, and nothing of the machine's.
    mkdir "$staging/pts"
    mount -t devpts -o newinstance,ptmxmode=0666,mode=0620 moravik-pts "$staging/pts"
    ln -s pts/ptmx "$staging/ptmx"
    for dir in shm mqueue; do
        [ -d "/dev/$dir" ] || continue
        mkdir "$staging/$dir"
        mount --rbind "/dev/$dir" "$staging/$dir"
    done
    ln -s /proc/self/fd "$staging/fd"
    ln -s /proc/self/fd/0 "$staging/stdin"
    ln -s /proc/self/fd/1 "$staging/stdout"
    ln -s /proc/self/fd/2 "$staging/stderr"
    # A runtime folder its programs own: the user's own reads as nobody's in the namespace, and
    # Qt warns about it at every start. A Wayland display named in the old folder is kept.
    mkdir -m 0700 "$staging/.run"
    if [ -n "${WAYLAND_DISPLAY:-}" ] && [ "${WAYLAND_DISPLAY#/}" = "$WAYLAND_DISPLAY" ] &&
        [ -n "${XDG_RUNTIME_DIR:-}" ]; then
        export WAYLAND_DISPLAY="$XDG_RUNTIME_DIR/$WAYLAND_DISPLAY"
    fi
    export XDG_RUNTIME_DIR=/dev/.run
    # Not --move: an ordinary user may not move a mount out of the folder it was made in. The
    # staging folder, which the machine's /tmp holds, goes once /dev has its copy.
    mount --rbind "$staging" /dev
    umount -l "$staging"
    rmdir "$staging"
    lock=$(realpath -m /var/lock)
    [ -d "$lock" ] && mount -t tmpfs -o mode=1777,size=1m moravik-lock "$lock"
    export MORAVIK_PRIVATE_DEV=1
    exec "$@"
fi

cannot() {
    echo "private-dev.sh: cannot run with a /dev of its own (the end-to-end tests and try-viewer.sh need one): $1" >&2
    exit 3
}

command -v unshare >/dev/null || cannot "unshare is missing (Debian's util-linux has it)"
# The same way for root and for an ordinary user: a user namespace, in which the caller is root.
if ! unshare --user --map-root-user --mount --propagation private true 2>/dev/null; then
    cannot "this system does not let $(id -un) make a user namespace (on Debian: sudo sysctl kernel.unprivileged_userns_clone=1)"
fi
[ "${1:-}" = "--check" ] && exit 0
[ $# -gt 0 ] || { echo "usage: private-dev.sh COMMAND [ARG...] | --check" >&2; exit 2; }
exec unshare --user --map-root-user --mount --propagation private -- "$0" --inside "$@"
