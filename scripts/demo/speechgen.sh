# speechgen: a speech of three sentences, the answer given on standard input.
set -e
source "$(dirname "${BASH_SOURCE[0]}")/common.bash"
run_line 'echo 3 | speechgen'
if compact; then
  say "$(tr -d '\r' <<<"$LAST_OUTPUT" | awk 'seen && NF { print; exit } /Vymyslam/ { seen = 1 }' | cut -c 1-70) ..."
fi
