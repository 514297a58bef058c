# What tools/try-viewer.sh and tools/try-capture.sh share; source it from bash, from the
# source tree's top folder.

# The build folder whose programs run: build/, made now for the given targets, or the one
# MORAVIK_BUILD_DIR names, taken as it is (the tests run these scripts on their own build).
build_programs() {
    if [ -n "${MORAVIK_BUILD_DIR:-}" ]; then
        return 0
    fi
    tools/private-dev.sh --check
    cmake --preset default >/dev/null
    cmake --build --preset default -j"$(nproc)" --target "$@"
}

build_dir=$(realpath -m "${MORAVIK_BUILD_DIR:-build}")

# In the /dev of its own: starts camsim with the given options as the only port, and sets
# camera_entry to the port list's entry ("COM1 (ttyUSB0)"). camsim ends with the calling shell.
start_simulated_camera() {
    camera_log=$(mktemp /tmp/moravik-camsim.XXXXXX)
    "$build_dir/camsim" "$@" >"$camera_log" 2>&1 &
    camera_pid=$!
    # Not a failure of the script when Ctrl+C has ended camsim already.
    trap 'kill "$camera_pid" 2>/dev/null || true; wait "$camera_pid" 2>/dev/null || true
          rm -f "$camera_log"' EXIT
    for _ in $(seq 100); do
        grep -q '^port list entry:' "$camera_log" && break
        kill -0 "$camera_pid" 2>/dev/null || break
        sleep 0.1
    done
    camera_entry=$(sed -n 's/^port list entry: //p' "$camera_log")
    if [ -z "$camera_entry" ]; then
        echo "camsim did not start:" >&2
        cat "$camera_log" >&2
        exit 1
    fi
}
