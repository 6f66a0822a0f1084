#!/usr/bin/env bash
# Checks that every C++ source of the suite is laid out as .clang-format
# says, with Debian's clang-format (installed by scripts/install-deps.sh).
# Changes nothing: prints clang-format's complaints and fails when there
# are any.
#   bash scripts/check_format.sh            every tracked .cpp and .h file
#   bash scripts/check_format.sh FILE...    only these
set -euo pipefail
cd "$(dirname "$0")/.."

if ! command -v clang-format >/dev/null; then
  echo "check_format: clang-format is missing; run bash scripts/install-deps.sh" >&2
  exit 1
fi
if (($# > 0)); then
  files=("$@")
else
  mapfile -t files < <(git ls-files -- '*.cpp' '*.h')
fi
if clang-format --dry-run -Werror --style=file "${files[@]}"; then
  echo "Format: ${#files[@]} files as .clang-format says."
else
  echo "Format: clang-format would change the files above (clang-format -i FILE... does it)." >&2
  exit 1
fi
