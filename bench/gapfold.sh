#!/usr/bin/env bash
# gapfold against `unexpand -a` on 50 MB of indented, column-aligned text.
# Usage: bench/gapfold.sh [build/bin]
source "$(dirname "$0")/filter_timing.sh" "${1:-}"

# Source-code-like lines: indentation, aligned comments, single spaces.
python3 - "$work/in.txt" <<'PY'
import random, sys
random.seed(1)
words = ["int", "return", "value", "count", "buffer", "x", "if", "(a == b)", "{", "}", "0;"]
out, size = [], 0
while size < 50 * 1024 * 1024:
    line = " " * (4 * random.randint(0, 6)) + " ".join(random.choices(words, k=random.randint(1, 6)))
    if random.random() < 0.3:
        line = line.ljust(random.choice([40, 48, 56])) + "// " + random.choice(words)
    line += "\n"
    out.append(line)
    size += len(line)
open(sys.argv[1], "w").write("".join(out))
PY

ours() { "$bin/gapfold" "$work/in.txt" "$work/ours.txt" >/dev/null; }
peer() { unexpand -a <"$work/in.txt" >"$work/peer.txt"; }
compare "gapfold vs unexpand -a, 50 MB" 5 ours peer 1.0
