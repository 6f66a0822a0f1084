#!/usr/bin/env bash
# Builds the suite for release (no tests) and packs it into a Debian
# package; prints the path of the .deb.
#   bash scripts/package.sh [build folder]      (default: build-package)
# Install it with: apt-get install ./<printed path>
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
build="${1:-$root/build-package}"

cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DTREVIK_TESTS=OFF >&2
cmake --build "$build" -j 2 >&2
rm -f "$build"/trevik-tools_*.deb
(cd "$build" && cpack -G DEB >&2)

deb="$(find "$build" -maxdepth 1 -name 'trevik-tools_*.deb' | sort | tail -n 1)"
if [[ -z "$deb" ]]; then
  echo "package.sh: cpack wrote no trevik-tools .deb in $build" >&2
  exit 1
fi
realpath "$deb"
