#!/usr/bin/env bash
# PREHOD against sed and bbe: replace a 2-byte string by a 3-byte one in
# 50 MB of text. Runs each program 5 times, alternating, and prints the
# median times and the ratios (ours / peer). Never part of ctest.
#   usage: bench/prehod.sh [build/bin]
set -euo pipefail
source "$(cd "$(dirname "$0")" && pwd)/timing.sh"
bin="$(cd "${1:-$(dirname "$0")/../build/bin}" && pwd)"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
cd "$work"

# Lines of random base64 text mixed with words that hold many "ab"s. The
# producers die of SIGPIPE when head has enough, which is no failure here.
set +o pipefail
head -c 20000000 /dev/urandom | base64 -w 60 >noise.txt
yes 'the cab grabbed a crab by the abbey gate, abracadabra' | head -n 1000000 >words.txt
paste -d ' ' noise.txt words.txt | head -c 50000000 >in.txt
set -o pipefail

now() { date +%s%N; }

have_bbe=1
command -v bbe >/dev/null || { have_bbe=0; echo "bbe not found (apt-get install bbe); skipping it"; }

for i in 1 2 3 4 5; do
  t0=$(now); "$bin/PREHOD" in.txt ours.txt ab XYZ >/dev/null; t1=$(now)
  sed 's/ab/XYZ/g' in.txt >sed.txt; t2=$(now)
  echo $((t1 - t0)) >>ours.ns
  echo $((t2 - t1)) >>sed.ns
  if [ $have_bbe = 1 ]; then
    t3=$(now); bbe -e 's/ab/XYZ/' -o bbe.txt in.txt; t4=$(now)
    echo $((t4 - t3)) >>bbe.ns
  fi
done

cmp -s ours.txt sed.txt && echo "outputs: PREHOD = sed" || echo "outputs DIFFER from sed"
ours=$(median <ours.ns)
sed_t=$(median <sed.ns)
awk -v o="$ours" -v s="$sed_t" 'BEGIN {
  printf "PREHOD %.3f s, sed %.3f s: ratio %.2f (target <= 1.0)\n", o / 1e9, s / 1e9, o / s }'
if [ $have_bbe = 1 ]; then
  cmp -s ours.txt bbe.txt && echo "outputs: PREHOD = bbe" || echo "outputs DIFFER from bbe"
  bbe_t=$(median <bbe.ns)
  awk -v o="$ours" -v b="$bbe_t" 'BEGIN {
    printf "PREHOD %.3f s, bbe %.3f s: ratio %.2f (target <= 0.5)\n", o / 1e9, b / 1e9, o / b }'
fi
