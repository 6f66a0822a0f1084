#!/usr/bin/env bash
# charstat against `wc -l` (which also reads every byte once) on 100 MB.
# Usage: bench/charstat.sh [build/bin]
set -euo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
bin="$(cd "${1:-$here/../build/bin}" && pwd)"
source "$here/filter_timing.sh"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT

head -c $((100 * 1024 * 1024)) /dev/urandom >"$work/in.bin"

ours() { "$bin/charstat" "$work/in.bin" >/dev/null; }
peer() { wc -l "$work/in.bin" >/dev/null; }
compare "charstat vs wc -l, 100 MB" 5 ours peer 3.0
