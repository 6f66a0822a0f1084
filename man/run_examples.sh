#!/usr/bin/env bash
# Runs the EXAMPLES of the manual pages as written: every line of that
# section that begins with "$ " is a shell command. A page's commands run
# in a fresh empty folder, one after another, with the built tools first on
# PATH, and each must succeed. Pages whose tools are not built in this tree
# are skipped; so are the X display tools when no display is reachable,
# and the viewer, which waits for its window to be closed.
# Usage: run_examples.sh <folder with the pages> <folder with the tools> <page name>...
# $TREVIK_TOOLS_DIR, when set, names the tools' folder instead (another
# build's tools, as for the end-to-end tests).
set -uo pipefail
dir="$1"; bin="$(realpath -m "${TREVIK_TOOLS_DIR:-$2}")"; shift 2
pages=("$@")
needs_display=(ddmodes)
interactive=(PixPeek)  # its examples wait for a window to be closed
failed=0
work="$(mktemp -d "${TMPDIR:-/tmp}/man-examples-XXXXXX")"
trap 'rm -rf "$work"' EXIT

# The commands of the EXAMPLES section, as a reader sees them on the page.
example_commands() {
  groff -man -Tascii -P-cbou -rLL=200n "$1" 2>/dev/null |
    awk '/^[^ ]/ { in_examples = ($0 == "EXAMPLES") ; next }
         in_examples && /^ *\$ / { sub(/^ *\$ /, ""); print }'
}

for name in "${pages[@]}"; do
  commands="$(example_commands "$dir/$name.1")"
  if [[ -z "$commands" ]]; then
    echo "$name: no example commands"; failed=1; continue
  fi
  missing=""
  for tool in "${pages[@]}"; do
    if grep -qw -- "$tool" <<<"$commands" && [[ ! -x "$bin/$tool" ]]; then
      missing+=" $tool"
    fi
  done
  if [[ -n "$missing" ]]; then
    echo "$name: skipped, not built here:$missing"; continue
  fi
  if [[ " ${interactive[*]} " == *" $name "* ]]; then
    echo "$name: skipped, interactive"; continue
  fi
  if [[ " ${needs_display[*]} " == *" $name "* && -z "${DISPLAY:-}" ]]; then
    echo "$name: skipped, no X display"; continue
  fi
  folder="$work/$name"
  mkdir "$folder"
  ok=1
  while IFS= read -r command; do
    if ! output="$(cd "$folder" && PATH="$bin:$PATH" bash -c "$command" </dev/null 2>&1)"; then
      echo "$name: example failed: $command"
      echo "$output" | head -20
      failed=1
      ok=0
      break
    fi
  done <<<"$commands"
  [[ $ok -eq 1 ]] && echo "$name: examples ran"
done
exit $failed
