#!/usr/bin/env bash
# Runs the README's usage examples as a reader pastes them: the sh blocks
# of its "Usage examples" section, in order, in one bash session that
# starts in a scratch copy of the project's folder (the built tools as
# build/bin, the scripts as scripts/) with every temporary folder inside
# the scratch folder. Each command must end with status 0: the README
# shows no example that fails. Comment and blank lines are skipped.
# Usage: check_readme.sh <README.md> <folder with the tools>
# $TREVIK_TOOLS_DIR, when set, names the tools' folder instead (another
# build's tools, as for the end-to-end tests).
set -uo pipefail
readme="$(realpath "$1")"
bin="$(realpath "${TREVIK_TOOLS_DIR:-$2}")"
scripts="$(cd "$(dirname "$0")" && pwd)"
work="$(mktemp -d "${TMPDIR:-/tmp}/readme-check-XXXXXX")"
trap 'rm -rf "$work"' EXIT

# The command lines of the section's sh blocks, one a line.
commands="$(awk '
  /^## / { in_section = ($0 == "## Usage examples"); next }
  in_section && /^```sh$/ { in_block = 1; next }
  in_block && /^```/ { in_block = 0; next }
  in_block && !/^[ \t]*(#|$)/ { print }
' "$readme")"
if [[ -z "$commands" ]]; then
  echo "README: no example commands under \"## Usage examples\""
  exit 1
fi

mkdir -p "$work/project/build" "$work/tmp" "$work/home"
ln -s "$bin" "$work/project/build/bin"
ln -s "$scripts" "$work/project/scripts"

# After each command its status is checked; the first failure names the
# command and ends the session.
session="$work/session.sh"
{
  echo 'set -o pipefail'
  while IFS= read -r command; do
    printf '%s\n' "$command"
    # The check's $ are expanded by the session, not here.
    # shellcheck disable=SC2016
    printf 'status=$?; if ((status != 0)); then printf "%%s\\n" "README example ended with status $status:" %q >&2; exit 1; fi\n' \
      "$command"
  done <<<"$commands"
  echo 'echo "README examples: every command ended with status 0" >&2'
} >"$session"

if ! (cd "$work/project" && TMPDIR="$work/tmp" HOME="$work/home" bash "$session" \
        </dev/null >"$work/output" 2>&1); then
  echo "The README's usage examples failed; the end of their output:"
  tail -n 30 "$work/output"
  exit 1
fi
tail -n 1 "$work/output"
