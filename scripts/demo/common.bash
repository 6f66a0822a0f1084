# Shared by the demos (sourced, not a demo itself). The demos run in a
# scratch folder with the built tools in $BIN. DEMO_COMPACT=1 asks for the
# short form: commands and one-line results, without the tools' own output.
#
# Every command a demo prints is meant to be copied and pasted into bash, so
# the printed text is the very text that runs: the tools are found on PATH
# as after `export PATH="$PWD/build/bin:$PATH"`.
PATH="$BIN:$PATH"

compact() { [[ "${DEMO_COMPACT:-0}" == 1 ]]; }

# shell_word <arg>: the argument as it must be typed for bash to pass it on
# unchanged: as it is when nothing in it is special, else in single quotes.
shell_word() {
  if [[ -n "$1" && "$1" =~ ^[A-Za-z0-9_./:,+=@%^-]+$ && "$1" != [=]* ]]; then
    printf '%s' "$1"
  else
    printf "'%s'" "${1//\'/\'\\\'\'}"
  fi
}

# run_line <command line>: prints the line, runs exactly that text and keeps
# its output in LAST_OUTPUT and its exit status in LAST_STATUS. The output
# is shown unless the demo is compact; a status other than the expected one
# (EXPECTED_STATUS, else 0) always.
run_line() {
  echo "\$ $1"
  LAST_STATUS=0
  LAST_OUTPUT="$(eval "$1" 2>&1)" || LAST_STATUS=$?
  compact || { [[ -z "$LAST_OUTPUT" ]] || printf '%s\n' "$LAST_OUTPUT"; }
  if ((LAST_STATUS != ${EXPECTED_STATUS:-0})); then
    echo "(exit status $LAST_STATUS)"
  fi
}

# run <command> <arg>...: run_line of the command with its arguments quoted
# where the shell would change them.
run() {
  local line="" arg
  for arg in "$@"; do line+="${line:+ }$(shell_word "$arg")"; done
  run_line "$line"
}

# more <command> <arg>...: a closer look that only the full demo takes.
more() { compact || run "$@"; }

# say <text>: a result, shown in both forms.
say() { printf '  %s\n' "$*"; }
