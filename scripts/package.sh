#!/usr/bin/env bash
# Builds the suite for release (no tests) and packs it into two Debian
# packages: trevik-tools (the console tools) and trevik-tools-x11 (PixPeek
# and ddmodes). Prints the path of each .deb, one a line.
#   bash scripts/package.sh [build folder]      (default: build-package)
# Install either or both with: apt-get install ./<printed path>...
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
build="${1:-$root/build-package}"

cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DTREVIK_TESTS=OFF >&2
cmake --build "$build" -j "$(nproc)" >&2
rm -f "$build"/trevik-tools*.deb
(cd "$build" && cpack -G DEB >&2)

status=0
for package in trevik-tools trevik-tools-x11; do
  deb="$(find "$build" -maxdepth 1 -name "${package}_*.deb" | sort | tail -n 1)"
  if [[ -z "$deb" ]]; then
    echo "package.sh: cpack wrote no $package .deb in $build" >&2
    status=1
  else
    realpath "$deb"
  fi
done
exit $status
