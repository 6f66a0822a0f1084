#!/usr/bin/env bash
# txtclean against `strings -n 1` on 50 MB of random binary data.
# Usage: bench/txtclean.sh [build/bin]
source "$(dirname "$0")/filter_timing.sh" "${1:-}"

head -c $((50 * 1024 * 1024)) /dev/urandom >"$work/in.bin"

ours() { "$bin/txtclean" "$work/in.bin" "$work/ours.asc" >/dev/null; }
peer() { strings -n 1 "$work/in.bin" >"$work/peer.txt"; }
compare "txtclean vs strings -n 1, 50 MB" 5 ours peer 1.0
