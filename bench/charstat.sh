#!/usr/bin/env bash
# charstat against `wc -l` (which also reads every byte once) on 100 MB.
# The machine's load is printed with the figures: a file this large is
# counted on two cores at once, so a busy machine changes the ratio.
# Usage: bench/charstat.sh [build/bin]
source "$(dirname "$0")/filter_timing.sh" "${1:-}"

head -c $((100 * 1024 * 1024)) /dev/urandom >"$work/in.bin"

ours() { "$bin/charstat" "$work/in.bin" >/dev/null; }
peer() { wc -l "$work/in.bin" >/dev/null; }
echo "load average before: $(cut -d' ' -f1-3 /proc/loadavg)"
compare "charstat vs wc -l, 100 MB" 5 ours peer 1.5
echo "load average after:  $(cut -d' ' -f1-3 /proc/loadavg)"
