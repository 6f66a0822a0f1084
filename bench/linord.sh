#!/usr/bin/env bash
# LINORD against the standard sort, side by side on the same inputs:
#  - 60 MB of random short lines: LINORD vs LC_ALL=C sort, LINORD /D vs
#    sort -u, LINORD /I vs sort -f (both fold case), and LINORD's peak
#    memory against the input size;
#  - 200 MB through the work files under ulimit -v 131072 vs sort -S 64M.
# Runs alternate (5 each by default) and the medians are compared, since
# the machine is shared; each figure names the load average it was taken
# at. Inputs live in a temporary folder removed at exit.
# Usage: bash bench/linord.sh [build/bin] [runs]
set -euo pipefail
source "$(cd "$(dirname "$0")" && pwd)/timing.sh"
root="$(cd "$(dirname "$0")/.." && pwd)"
bin="$(cd "${1:-$root/build/bin}" && pwd)"
runs="${2:-5}"
work="$(mktemp -d /tmp/linord-bench.XXXXXX)"
trap 'rm -rf "$work"' EXIT
cd "$work"

# Random lines of 1 to 30 letters and digits, many of them repeated, so
# that /D has work to do.
make_input() {  # size_in_bytes file
  python3 - "$1" "$2" <<'PY'
import os, random, sys
size, path = int(sys.argv[1]), sys.argv[2]
alphabet = b"abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789"
table = bytes(alphabet[b % len(alphabet)] for b in range(256))
rnd = random.Random(1)
out, done = [], 0
while done < size:
    block = os.urandom(1 << 20).translate(table)
    pos = 0
    while pos < len(block) - 40 and done < size:
        n = rnd.randint(1, 30)
        if rnd.random() < 0.1:
            line = b"common%d" % rnd.randint(0, 999)
        else:
            line = block[pos:pos + n]
            pos += n
        out.append(line)
        done += len(line) + 1
with open(path, "wb") as f:
    f.write(b"\n".join(out) + b"\n")
PY
}


compare() {  # label, then ours and theirs as two quoted shell commands
  local label="$1" ma mb
  read -r ma mb < <(alternate "$runs" "$2 2>/dev/null" "$3 2>/dev/null")
  printf '%-34s LINORD %6.2fs  peer %6.2fs  ratio %s  (load %s)\n' "$label" "$ma" "$mb" \
    "$(ratio "$ma" "$mb")" "$(cut -d' ' -f1-3 /proc/loadavg)"
}

make_input 60000000 in60.txt
make_input 200000000 in200.txt
echo "inputs: $(stat -c %s in60.txt) and $(stat -c %s in200.txt) bytes; $runs runs each"

compare "60 MB, plain" "'$bin/LINORD' in60.txt out.txt" "LC_ALL=C sort in60.txt -o ref.txt"
compare "60 MB, /D vs sort -u" "'$bin/LINORD' in60.txt out.txt /D" "LC_ALL=C sort -u in60.txt -o ref.txt"
compare "60 MB, /I vs sort -f" "'$bin/LINORD' in60.txt out.txt /I" "LC_ALL=C sort -f in60.txt -o ref.txt"
compare "200 MB, ulimit -v 131072" \
  "ulimit -v 131072; '$bin/LINORD' in200.txt out.txt" \
  "ulimit -v 131072; LC_ALL=C sort -S 64M in200.txt -o ref.txt"

kb=$(/usr/bin/time -f %M "$bin/LINORD" in60.txt out.txt 2>&1 >/dev/null | tail -1)
printf '60 MB peak memory: %d KiB = %.2f x input\n' "$kb" "$(echo "$kb * 1024 / $(stat -c %s in60.txt)" | bc -l)"

# The outputs must agree once our CR LF line ends are taken back to LF.
"$bin/LINORD" in60.txt out.txt >/dev/null 2>&1
LC_ALL=C sort in60.txt | cmp - <(tr -d '\r' < out.txt) && echo "60 MB output matches sort"
(ulimit -v 131072; "$bin/LINORD" in200.txt out.txt >console.txt 2>/dev/null)
grep -q "Pass 3/3" console.txt && echo "200 MB went through the work files"
LC_ALL=C sort in200.txt | cmp - <(tr -d '\r' < out.txt) && echo "200 MB output matches sort"
