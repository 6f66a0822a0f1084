#!/usr/bin/env bash
# Builds every libFuzzer harness (clang, AddressSanitizer and
# UndefinedBehaviorSanitizer) and runs each for the given number of seconds
# (default 60), starting from the seed corpus in fuzz/corpus/<harness>.
# Usage: scripts/fuzz.sh [seconds] [harness-name-filter]
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
cd "$root"
seconds="${1:-60}"
filter="${2:-}"

bash scripts/install-deps.sh
cmake -S . -B build-fuzz -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DCMAKE_CXX_COMPILER=clang++ -DTREVIK_FUZZ=ON -DTREVIK_TESTS=OFF
cmake --build build-fuzz

failed=0
for harness in build-fuzz/fuzzers/*_fuzz; do
  name="$(basename "$harness")"
  [[ -z "$filter" || "$name" == *"$filter"* ]] || continue
  work="build-fuzz/corpus/$name"
  mkdir -p "$work" "build-fuzz/findings/$name"
  seeds=()
  [[ -d "fuzz/corpus/$name" ]] && seeds=("fuzz/corpus/$name")
  echo "=== $name: ${seconds}s ==="
  if ! "$harness" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 \
      -print_final_stats=1 -artifact_prefix="build-fuzz/findings/$name/" \
      "$work" "${seeds[@]}" 2> "build-fuzz/$name.log"; then
    echo "FAILED: $name (see build-fuzz/$name.log and build-fuzz/findings/$name/)"
    tail -40 "build-fuzz/$name.log"
    failed=1
  fi
  grep -E '^stat::number_of_executed_units|^#[0-9]+.*DONE' "build-fuzz/$name.log" | tail -2 || true
done
exit "$failed"
