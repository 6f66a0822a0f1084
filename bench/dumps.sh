#!/usr/bin/env bash
# Times the dump tools and b16load against xxd and od on 32 MB of random
# bytes. Each pair runs alternately RUNS times (default 5) in one go and the
# medians and their ratio (ours / peer) are printed. Never asserts.
# Usage: bench/dumps.sh [build/bin]   (needs xxd and od on PATH)
set -euo pipefail
source "$(cd "$(dirname "$0")" && pwd)/timing.sh"
root="$(cd "$(dirname "$0")/.." && pwd)"
bin="$(cd "${1:-$root/build/bin}" && pwd)"
runs="${RUNS:-5}"
for peer in xxd od; do
  command -v "$peer" >/dev/null || { echo "missing $peer (Debian package: ${peer/od/coreutils})"; exit 1; }
done

work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
cd "$work"
head -c $((32 * 1024 * 1024)) /dev/urandom >random.bin
xxd -p random.bin >peer.hex
"$bin/b16dump" random.bin ours.hex >/dev/null


# compare <label> <target ratio> <our command> -- <peer command>
compare() {
  local label="$1" target="$2" ours=() peer=() ours_line om pm
  shift 2
  while [[ "$1" != "--" ]]; do ours+=("$1"); shift; done
  shift
  peer=("$@")
  printf -v ours_line '%q ' "${ours[@]}"
  read -r om pm < <(alternate "$runs" "$ours_line" "${peer[*]}")
  printf '%-34s ours %6.3f s  peer %6.3f s  ratio %s  (target <= %s)\n' \
    "$label" "$om" "$pm" "$(ratio "$om" "$pm")" "$target"
}

echo "32 MB of random bytes, median of $runs alternating runs each"
compare "b16dump vs xxd -p" 0.5 "$bin/b16dump" random.bin out.hex -- xxd -p random.bin ">peer.out"
compare "b16load vs xxd -r -p" 0.5 "$bin/b16load" ours.hex out.bin -- xxd -r -p peer.hex ">peer.out"
compare "b10dump vs od -An -tu1 -v" 0.1 "$bin/b10dump" random.bin out.dec -- od -An -tu1 -v random.bin ">peer.out"
compare "s10dump vs od -An -td1 -v" 0.1 "$bin/s10dump" random.bin out.sdec -- od -An -td1 -v random.bin ">peer.out"
