#!/usr/bin/env bash
# Installs what the build needs, builds every tool into build/bin and runs a
# short demo of the tools on sample data made here.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
cd "$root"

bash scripts/install-deps.sh
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=Release
cmake --build build

export BIN="$root/build/bin"
demo_dir="$(mktemp -d "${TMPDIR:-/tmp}/trevik-demo-XXXXXX")"
trap 'rm -rf "$demo_dir"' EXIT
for demo in scripts/demo/*.sh; do
  echo
  echo "=== demo: $(basename "$demo" .sh) ==="
  (cd "$demo_dir" && bash "$root/$demo")
done
echo
echo "Demo finished. The tools are in $BIN"
