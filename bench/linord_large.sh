#!/usr/bin/env bash
# LINORD on large inputs, side by side with the standard sort and with a
# plain one-threaded baseline of ours (bench/linord_baseline.cpp: read,
# split, MSD radix sort of line pointers, write):
#  - 2 GB of random lines in memory: LINORD vs LC_ALL=C sort --parallel=2
#    -S 3G vs the baseline, and LINORD on the same input under
#    ulimit -v 262144 (through its work files) vs sort -S 128M;
#  - the same 2 GB with /D vs sort -u;
#  - 10 GB under ulimit -v 262144 vs sort -S 200M, only when the disk has
#    room for the input, the work files and both outputs.
# Runs alternate (3 each by default); each line gives the medians of wall,
# user and system seconds and of peak memory, and the load average. Every
# file lives in a temporary folder removed at exit.
# Usage: bash bench/linord_large.sh [build/bin] [runs] [size of the large input in bytes]
set -euo pipefail
source "$(cd "$(dirname "$0")" && pwd)/timing.sh"
here="$(cd "$(dirname "$0")" && pwd)"
bin="$(cd "${1:-$here/../build/bin}" && pwd)"
runs="${2:-3}"
big="${3:-10000000000}"
mid="${LINORD_BENCH_MID:-2000000000}"  # the in-memory input; smaller only to try the script
work="$(mktemp -d "${TMPDIR:-/tmp}/linord-large.XXXXXX")"
trap 'rm -rf "$work"' EXIT
cd "$work"

g++ -O2 -std=c++20 -o lines "$here/linord_lines.cpp"
g++ -O2 -std=c++20 -o baseline "$here/linord_baseline.cpp"

# measure <name> <shell command>: runs it once and appends "wall user sys
# peak-KiB" to <name>.times.
measure() {
  ( eval "/usr/bin/time -o time.txt -f '%e %U %S %M' bash -c \"$2\"" ) >/dev/null 2>&1 ||
    { echo "$1 failed" >&2; exit 1; }
  tail -1 time.txt >>"$1.times"
}

# Medians of one command's figures: wall user sys peak-MiB.
medians() {
  local col out=""
  for col in 1 2 3 4; do out+="$(awk -v c=$col '{ print $c }' "$1.times" | median) "; done
  echo "$out" | awk '{ printf "%6.2f %6.2f %6.2f %6.0f", $1, $2, $3, $4 / 1024 }'
}

report() {  # name label
  printf '  %-28s wall %s s  user %s s  sys %s s  peak %s MiB\n' "$2" \
    $(medians "$1" | awk '{ print $1, $2, $3, $4 }')
}

wall_of() { medians "$1" | awk '{ print $1 }'; }
load() { cut -d' ' -f1-3 /proc/loadavg; }

./lines "$mid" 1 >in2.txt
echo "in-memory input: $(stat -c %s in2.txt) bytes, $(wc -l <in2.txt) lines; $runs runs each, load $(load)"

for ((i = 0; i < runs; i++)); do
  measure ours "'$bin/LINORD' in2.txt out.txt"
  measure sort "LC_ALL=C sort --parallel=2 -S 3G in2.txt -o ref.txt"
  measure base "./baseline in2.txt base.txt"
  measure ours256 "ulimit -v 262144; '$bin/LINORD' in2.txt out256.txt"
  measure sort128 "ulimit -v 262144; LC_ALL=C sort --parallel=2 -S 128M in2.txt -o ref128.txt"
done
echo "in memory (load $(load)):"
report ours "LINORD"
report sort "sort --parallel=2 -S 3G"
report base "baseline"
report ours256 "LINORD, ulimit -v 262144"
report sort128 "sort -S 128M, same limit"
printf '  ratios: LINORD/sort %s, LINORD/baseline %s, in memory/under 256 MiB %s, 256 MiB: LINORD/sort %s\n' \
  "$(ratio "$(wall_of ours)" "$(wall_of sort)")" "$(ratio "$(wall_of ours)" "$(wall_of base)")" \
  "$(ratio "$(wall_of ours)" "$(wall_of ours256)")" "$(ratio "$(wall_of ours256)" "$(wall_of sort128)")"
tr -d '\r' <out.txt | cmp - ref.txt && cmp base.txt ref.txt && tr -d '\r' <out256.txt | cmp - ref.txt &&
  echo "  outputs match sort"
rm -f base.txt out256.txt ref128.txt

for ((i = 0; i < runs; i++)); do
  measure oursD "'$bin/LINORD' in2.txt outD.txt /D"
  measure sortu "LC_ALL=C sort --parallel=2 -S 3G -u in2.txt -o refD.txt"
done
echo "/D (load $(load)):"
report oursD "LINORD /D"
report sortu "sort -u"
printf '  ratio LINORD/sort %s\n' "$(ratio "$(wall_of oursD)" "$(wall_of sortu)")"
tr -d '\r' <outD.txt | cmp - refD.txt && echo "  outputs match sort -u"
rm -f in2.txt out.txt ref.txt outD.txt refD.txt

# The large run needs the input, LINORD's work file and output, and sort's
# output and temporary files at once: room for five times the input.
free=$(df --output=avail -B1 . | tail -1)
if ((free < 5 * big)); then
  echo "$big bytes under ulimit -v 262144: skipped, $free bytes free here"
  exit 0
fi
./lines "$big" 2 >inbig.txt
measure oursbig "ulimit -v 262144; '$bin/LINORD' inbig.txt outbig.txt"
measure sortbig "LC_ALL=C sort --parallel=2 -S 200M -T . inbig.txt -o refbig.txt"
echo "$big bytes (load $(load)):"
report oursbig "LINORD, ulimit -v 262144"
report sortbig "sort -S 200M"
printf '  ratio LINORD/sort %s\n' "$(ratio "$(wall_of oursbig)" "$(wall_of sortbig)")"
tr -d '\r' <outbig.txt | cmp - refbig.txt && echo "  outputs match sort"
