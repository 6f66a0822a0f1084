#!/usr/bin/env bash
# ODKROJ against dd with 64 KiB blocks: cut 40 MiB out of a 64 MiB file.
# Runs each 5 times, alternating, and prints the median times and the
# ratio (ours / dd). Never part of ctest.
#   usage: bench/odkroj.sh [build/bin]
set -euo pipefail
source "$(cd "$(dirname "$0")" && pwd)/timing.sh"
bin="$(cd "${1:-$(dirname "$0")/../build/bin}" && pwd)"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
cd "$work"

head -c $((64 << 20)) /dev/urandom >in.bin
offset=$((12 << 20))
length=$((40 << 20))

now() { date +%s%N; }

for i in 1 2 3 4 5; do
  t0=$(now); "$bin/ODKROJ" in.bin ours.bin $offset $length >/dev/null; t1=$(now)
  dd if=in.bin of=dd.bin bs=64K skip=$((offset >> 16)) count=$((length >> 16)) status=none; t2=$(now)
  echo $((t1 - t0)) >>ours.ns
  echo $((t2 - t1)) >>dd.ns
done

cmp -s ours.bin dd.bin && echo "outputs: ODKROJ = dd" || echo "outputs DIFFER"
awk -v o="$(median <ours.ns)" -v d="$(median <dd.ns)" 'BEGIN {
  printf "ODKROJ %.3f s, dd %.3f s: ratio %.2f (target <= 1.2)\n", o / 1e9, d / 1e9, o / d }'
