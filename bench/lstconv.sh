#!/usr/bin/env bash
# lstconv against a plain awk column rewrite (label, mnemonic, operand and
# comment cut at their fixed columns, no checks) on a generated listing of
# 400,000 lines (about 19 MB) that both convert alike. Five alternating
# runs each; prints the medians and the ratio lstconv / awk. No target is set; this only shows
# that the converter streams at least as fast as the simplest rewrite.
# Usage: bench/lstconv.sh [build/bin]
set -euo pipefail
source "$(cd "$(dirname "$0")" && pwd)/timing.sh"
bin="$(cd "${1:-build/bin}" && pwd)"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
cd "$work"

awk 'BEGIN {
  srand(7)
  split("ld djnz ret call jp push pop add", mn, " ")
  for (i = 1; i <= 400000; i++) {
    k = i % 5
    if (k == 0) printf "%05d %04X             ; block %d\n", i % 100000, i % 65536, i
    else if (k == 1) printf "%05d %04X 3E01        l%05d ld   a,%-17d counter %d\n", i % 100000, i % 65536, i % 100000, i % 256, i
    else printf "%05d %04X 3E01               %-4s (ix+%d),a\n", i % 100000, i % 65536, mn[1 + int(rand() * 8)], i % 128
  }
}' > big.lst

convert_awk() {
  awk '
    /^[0-9]/ && length($0) >= 21 {
      s = substr($0, 24); sub(/[ \t\r]+$/, "", s)
      if (s == "") { printf "\r\n"; next }
      c = substr(s, 1, 1)
      if (c !~ /[a-z ]/) { printf "%s%s\r\n", (c == ";" ? "" : ";"), s; next }
      label = substr(s, 1, 6); sub(/ +$/, "", label)
      mnem = substr(s, 8, 5); sub(/ +$/, "", mnem)
      if (length(s) > 32) printf "%s\t%s\t%s;; %s\r\n", label, mnem, substr(s, 13, 20), substr(s, 33)
      else { op = substr(s, 13); printf "%s\t%s\t%s\r\n", label, mnem, op }
    }' big.lst > awk.asm
}
convert_ours() { "$bin/lstconv" big.lst ours.asm > /dev/null; }

now_ms() { date +%s%3N; }
ours=() theirs=()
for run in 1 2 3 4 5; do
  t0=$(now_ms); convert_ours; t1=$(now_ms); convert_awk; t2=$(now_ms)
  ours+=($((t1 - t0))) theirs+=($((t2 - t1)))
done
m_ours=$(median "${ours[@]}") m_awk=$(median "${theirs[@]}")
echo "input: $(wc -l < big.lst) lines, $(wc -c < big.lst) bytes"
if cmp -s ours.asm awk.asm; then echo "outputs: identical"; else echo "outputs: differ"; fi
echo "lstconv runs (ms): ${ours[*]}   median $m_ours"
echo "awk     runs (ms): ${theirs[*]}   median $m_awk"
awk -v a="$m_ours" -v b="$m_awk" 'BEGIN { printf "ratio lstconv / awk: %.3f\n", (b > 0 ? a / b : 0) }'
