#!/usr/bin/env bash
# Runs every demo of the set-up, in its full and its compact form, each in
# a fresh folder: each must succeed, every command it prints must be one
# line that bash parses as it stands (the demos run exactly the text they
# print), and the compact form must stay short enough for a second set-up
# run to print at most 60 lines.
# Usage: check_demos.sh <folder with the tools>
set -uo pipefail
here="$(cd "$(dirname "$0")/demo" && pwd)"
export BIN="$(realpath "$1")"
work="$(mktemp -d "${TMPDIR:-/tmp}/demo-check-XXXXXX")"
trap 'rm -rf "$work"' EXIT
failed=0
compact_lines=0
# The set-up's own lines around the compact demo: packages, build, the demo
# heading, the closing line, and a title line per demo.
setup_lines=4

for demo in "$here"/*.sh; do
  name="$(basename "$demo" .sh)"
  setup_lines=$((setup_lines + 1))
  for form in 0 1; do
    mkdir "$work/$name-$form"
    if ! output="$(cd "$work/$name-$form" && DEMO_COMPACT=$form bash "$demo" 2>&1)"; then
      echo "$name (DEMO_COMPACT=$form) failed:"; echo "$output" | tail -n 20
      failed=1
      continue
    fi
    while IFS= read -r line; do
      bash -n -c "${line#\$ }" 2>/dev/null || { echo "$name: printed command does not parse: $line"; failed=1; }
    done < <(grep '^\$ ' <<<"$output")
    if [[ "$output" == *"(exit status"* ]]; then
      echo "$name (DEMO_COMPACT=$form): a command failed unexpectedly:"; echo "$output"; failed=1
    fi
    ((form == 1)) && compact_lines=$((compact_lines + $(wc -l <<<"$output")))
  done
done
if ((compact_lines + setup_lines > 60)); then
  echo "the compact demo prints $compact_lines lines; with the set-up's $setup_lines, over 60"
  failed=1
fi
exit $failed
