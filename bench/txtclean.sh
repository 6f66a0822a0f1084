#!/usr/bin/env bash
# txtclean against `strings -n 1` on 50 MB of random binary data, then
# txtclean's peak memory on that input and on one eight times larger: it
# streams, so its memory must not grow with the input.
# Usage: bench/txtclean.sh [build/bin]
source "$(dirname "$0")/filter_timing.sh" "${1:-}"

head -c $((50 * 1024 * 1024)) /dev/urandom >"$work/in.bin"

# How busy the shared machine was while timing: figures from a busy
# machine compare less well.
load() { echo "load $(cut -d' ' -f1-3 /proc/loadavg) on $(nproc) cores"; }

ours() { "$bin/txtclean" "$work/in.bin" "$work/ours.asc" >/dev/null; }
peer() { strings -n 1 "$work/in.bin" >"$work/peer.txt"; }
echo "before: $(load)"
compare "txtclean vs strings -n 1, 50 MB" 5 ours peer 0.6
echo "after: $(load)"

# peak_rss <input>: txtclean's maximum resident set in KiB.
peak_rss() {
  /usr/bin/time -f %M "$bin/txtclean" "$1" "$work/rss.asc" 2>&1 >/dev/null | tail -1
}
if [[ -x /usr/bin/time ]]; then
  # A sparse 400 MB file costs no disk; its zeros still pass through.
  truncate -s $((400 * 1024 * 1024)) "$work/big.bin"
  for input in in.bin big.bin; do
    echo "txtclean peak RSS on $(du -h --apparent-size "$work/$input" | cut -f1): \
$(peak_rss "$work/$input") KiB (target <= 16384 KiB)"
  done
else
  echo "peak RSS: /usr/bin/time (GNU time) is not installed"
fi
