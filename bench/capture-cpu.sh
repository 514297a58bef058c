#!/usr/bin/env bash
# moravik-capture's CPU at line rate: camsim sends RATE baud in CHUNK-byte pieces of SIZE
# pictures and moravik-capture, in video's pace, saves every one for SECONDS, both on CORE, in
# a /dev of their own (tools/private-dev.sh), as the minimal reader is measured. Prints
# "key value" lines: images, seconds, cpu_seconds (user and system), cpu_fraction.
# Usage: capture-cpu.sh BUILD CORE RATE CHUNK SIZE SECONDS
set -euo pipefail
if [ -z "${MORAVIK_PRIVATE_DEV:-}" ]; then
    exec "$(dirname "$0")/../tools/private-dev.sh" bash "$0" "$@"
fi
build=$1 core=$2 rate=$3 chunk=$4 size=$5 seconds=$6
work=$(mktemp -d)
taskset -c "$core" "$build/camsim" --rate "$rate" --chunk "$chunk" --size "$size" --quiet \
    >"$work/camsim.log" 2>&1 &
camsim=$!
trap 'kill "$camsim" 2>/dev/null || true; rm -rf "$work"' EXIT
for _ in $(seq 100); do
    grep -q '^port list entry: COM' "$work/camsim.log" && break
    sleep 0.05
done
TIMEFORMAT='%U %S %R'
{ time taskset -c "$core" "$build/moravik-capture" --rate "$rate" --count 0 \
    --duration "$seconds" --folder "$work/out" --quiet >"$work/saved.txt"; } 2>"$work/time.txt"
read -r user system real <"$work/time.txt"
echo "images $(wc -l <"$work/saved.txt")"
echo "seconds $real"
awk -v u="$user" -v s="$system" -v r="$real" \
    'BEGIN { printf "cpu_seconds %.3f\ncpu_fraction %.6f\n", u + s, (u + s) / r }'
