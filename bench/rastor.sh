#!/usr/bin/env bash
# RASTOR against cp: 2000 screen files in one call each, 9 alternating runs,
# medians and their ratio (target: RASTOR's wall time at most 1.5 x cp's).
# Converting is mostly creating files, so cp of the same files is the
# yardstick. CPU time (user + system) is printed too: on a busy machine it
# says more than wall time, which waits for the scheduler.
# Usage: bash bench/rastor.sh [folder of RASTOR, default build/bin]
set -euo pipefail
source "$(cd "$(dirname "$0")" && pwd)/timing.sh"
root="$(cd "$(dirname "$0")/.." && pwd)"
bin="${1:-$root/build/bin}"
work="$(mktemp -d "${TMPDIR:-/tmp}/rastor-bench-XXXXXX")"
trap 'rm -rf "$work"' EXIT
mkdir -p "$work/in" "$work/copies"
cd "$work/in"
head -c $((6912 * 2000)) /dev/urandom | split -b 6912 -a 4 -d --additional-suffix=.scr - s

TIMEFORMAT='%3R %3U %3S'
# Runs a command and prints "wall_ms cpu_ms".
timed() {
  local t
  t=$( { time "$@" >/dev/null; } 2>&1 )
  awk -v t="$t" 'BEGIN { split(t, f, " "); printf "%d %d\n", f[1] * 1000, (f[2] + f[3]) * 1000 }'
}

echo "load average before: $(cut -d' ' -f1-3 /proc/loadavg)"
rastor_wall=() rastor_cpu=() cp_wall=() cp_cpu=()
for run in 1 2 3 4 5 6 7 8 9; do
  rm -f ./*.bmp
  sync  # each side starts with no dirty pages left by the other
  read -r wall cpu < <(timed "$bin/RASTOR" ./*.scr)
  rastor_wall+=("$wall") rastor_cpu+=("$cpu")
  rm -f "$work"/copies/*
  sync
  read -r wall cpu < <(timed cp ./*.scr "$work/copies/")
  cp_wall+=("$wall") cp_cpu+=("$cpu")
done
[[ $(ls ./*.bmp | wc -l) == 2000 ]] || { echo "RASTOR did not write 2000 pictures" >&2; exit 1; }

rw=$(median "${rastor_wall[@]}") cw=$(median "${cp_wall[@]}")
rc=$(median "${rastor_cpu[@]}") cc=$(median "${cp_cpu[@]}")
echo "RASTOR wall (ms): ${rastor_wall[*]}"
echo "cp wall (ms):     ${cp_wall[*]}"
echo "median wall: RASTOR ${rw} ms, cp ${cw} ms, ratio $(ratio "$rw" "$cw") (target <= 1.5)"
echo "median CPU:  RASTOR ${rc} ms, cp ${cc} ms, ratio $(ratio "$rc" "$cc")"
echo "load average after:  $(cut -d' ' -f1-3 /proc/loadavg)"
