#!/usr/bin/env bash
# Checks the manual pages: each named page exists, is titled with its own
# name, has the sections a reader looks for, a NAME line that whatis can
# parse, and formats without any groff warning.
# Usage: check_pages.sh <folder with the pages> <page name>...
set -uo pipefail
dir="$1"; shift
failed=0
fail() { echo "$1: $2"; failed=1; }

for name in "$@"; do
  page="$dir/$name.1"
  if [[ ! -f "$page" ]]; then
    fail "$name" "missing page $page"
    continue
  fi
  grep -q "^\.TH $name 1 " "$page" || fail "$name" "title line is not '.TH $name 1 ...'"
  for section in NAME SYNOPSIS DESCRIPTION "EXIT STATUS" EXAMPLES NOTES; do
    grep -q "^\.SH \"\?$section\"\?\$" "$page" || fail "$name" "no $section section"
  done
  # whatis and apropos read the line after .SH NAME as "name \- summary".
  line="$(sed -n '/^\.SH NAME$/{n;p;q}' "$page")"
  [[ "$line" == "$name \\- "* ]] || fail "$name" "NAME line is not '$name \\- ...': $line"
  for device in ps utf8 ascii; do
    warnings="$(groff -ww -z -man -T"$device" "$page" 2>&1 >/dev/null)"
    status=$?
    if [[ $status -ne 0 || -n "$warnings" ]]; then
      fail "$name" "groff -T$device (status $status): $warnings"
    fi
  done
done
exit $failed
