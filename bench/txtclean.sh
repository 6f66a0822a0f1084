#!/usr/bin/env bash
# txtclean against `strings -n 1` on 50 MB of random binary data.
# Usage: bench/txtclean.sh [build/bin]
set -euo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
bin="$(cd "${1:-$here/../build/bin}" && pwd)"
source "$here/filter_timing.sh"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT

head -c $((50 * 1024 * 1024)) /dev/urandom >"$work/in.bin"

ours() { "$bin/txtclean" "$work/in.bin" "$work/ours.asc" >/dev/null; }
peer() { strings -n 1 "$work/in.bin" >"$work/peer.txt"; }
compare "txtclean vs strings -n 1, 50 MB" 5 ours peer 1.0
