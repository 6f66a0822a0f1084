#!/usr/bin/env bash
# ODKROJ against dd with 64 KiB blocks: cut 40 MiB out of a 64 MiB file.
# Runs each program RUNS times (default 15), alternating which goes first,
# and prints the median times and the ratio (ours / dd). Never part of ctest.
#   usage: bench/odkroj.sh [build/bin]
# A run takes some 20 to 60 ms, so the clock is bash's own $EPOCHREALTIME:
# a forked `date` inside each measurement would add milliseconds to both
# sides and pull the ratio towards 1.
set -euo pipefail
source "$(cd "$(dirname "$0")" && pwd)/timing.sh"
bin="$(cd "${1:-$(dirname "$0")/../build/bin}" && pwd)"
runs=${RUNS:-15}
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
cd "$work"

head -c $((64 << 20)) /dev/urandom >in.bin
offset=$((12 << 20))
length=$((40 << 20))

ours() { "$bin/ODKROJ" in.bin ours.bin $offset $length >/dev/null; }
peer() { dd if=in.bin of=dd.bin bs=64K skip=$((offset >> 16)) count=$((length >> 16)) status=none; }
timed() {
  local t0=${EPOCHREALTIME/[.,]/}
  "$1"
  local t1=${EPOCHREALTIME/[.,]/}
  echo $((t1 - t0)) >>"$1.us"
}

for ((i = 0; i < runs; i++)); do
  if ((i % 2 == 0)); then timed ours; timed peer; else timed peer; timed ours; fi
done

cmp -s ours.bin dd.bin && echo "outputs: ODKROJ = dd" || echo "outputs DIFFER"
awk -v o="$(median <ours.us)" -v d="$(median <peer.us)" 'BEGIN {
  printf "ODKROJ %.4f s, dd %.4f s: ratio %.2f (target <= 0.9)\n", o / 1e6, d / 1e6, o / d }'
