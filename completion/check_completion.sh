#!/usr/bin/env bash
# Checks the bash completion: every tool has one, file names complete for
# every tool that takes files and nothing does for the others, --help and
# --version are offered for the first word only, and LINORD's switches and
# RASTOR's options are offered where they fit.
# Usage: check_completion.sh <completion file> <tool name>...
set -uo pipefail
source "$1"; shift
work="$(mktemp -d "${TMPDIR:-/tmp}/completion-check-XXXXXX")"
trap 'rm -rf "$work"' EXIT
cd "$work" && touch game.scr GAME.SCR notes.txt -- -1.scr && mkdir shots
failed=0

# offers <expected, one "|" after each> <command line words, the last being completed>
offers() {
  local want="$1"; shift
  local COMP_WORDS=("$@") COMP_CWORD=$(($# - 1)) COMPREPLY=() registered function got
  registered="$(complete -p "$1" 2>/dev/null)" || { echo "$1: no completion"; failed=1; return; }
  function="$(sed -n 's/.*-F \([^ ]*\) .*/\1/p' <<<"$registered")"
  "$function" "$1" "${COMP_WORDS[COMP_CWORD]}" "${COMP_WORDS[COMP_CWORD - 1]}"
  got=""
  ((${#COMPREPLY[@]} == 0)) || got="$(printf '%s\n' "${COMPREPLY[@]}" | sort | tr '\n' '|')"
  want="$(tr '|' '\n' <<<"$want" | sed '/^$/d' | sort | tr '\n' '|')"
  [[ "$got" == "$want" ]] || { echo "$* <TAB>: offers '$got', expected '$want'"; failed=1; }
}

no_files=" guidflip speechgen ddmodes "
for tool in "$@"; do
  if [[ "$no_files" == *" $tool "* ]]; then
    offers "" "$tool" ga
    offers "--help|--version|" "$tool" ""
    offers "--version|" "$tool" --v
    offers "" "$tool" 20d04fe0 ""
  else
    offers "game.scr|" "$tool" ga
    offers "--help|--version|" "$tool" --
    offers "" "$tool" game.scr --
  fi
done
offers "notes.txt|" LINORD no
offers "/D|/R|/I|/K|/+|" LINORD notes.txt /
offers "/I|/K|/+|" LINORD notes.txt /d /R /
offers "/+|" LINORD notes.txt /+
offers "/K|" LINORD notes.txt /k
offers "shots|" LINORD notes.txt sh
offers "$(compgen -d -- /tm | tr '\n' '|')" LINORD /tm
offers "-n|-i|-c|-g|-m|-0|-1|-2|-3|-4|-5|-6|-7|-1.scr|--help|--version|" RASTOR -
offers "-n|-i|-c|-g|-m|-0|-1|-2|-3|-4|-5|-6|-7|-1.scr|" RASTOR -g -
offers "-1|-1.scr|" RASTOR -g -1
offers "game.scr|" RASTOR -g -3 ga
offers "GAME.SCR|" RASTOR -m G
exit $failed
