#!/usr/bin/env bash
# Checks the manual pages: each named page exists, is titled with its own
# name, has the sections a reader looks for, a NAME line that whatis can
# parse, formats without any groff warning, and names in SEE ALSO only
# pages of the suite that name it back.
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

# SEE ALSO links run both ways between pages of the suite.
see_also() { sed -n '/^\.SH SEE ALSO$/,/^\.SH /s/^\.BR \([^ ]*\) (1).*/\1/p' "$dir/$1.1" 2>/dev/null; }
for name in "$@"; do
  for other in $(see_also "$name"); do
    if [[ " $* " != *" $other "* ]]; then
      fail "$name" "SEE ALSO names $other, not a page of the suite"
    elif ! see_also "$other" | grep -qx -- "$name"; then
      fail "$name" "SEE ALSO names $other, whose page does not name $name back"
    fi
  done
done
exit $failed
