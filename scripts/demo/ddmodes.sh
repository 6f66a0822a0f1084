# ddmodes: the modes of an X display, and the report when there is none.
# ddmodes: the display modes of a short-lived virtual X server, then the
# report when no display can be reached.
set -e
source "$(dirname "${BASH_SOURCE[0]}")/common.bash"
tmp="$(mktemp -d)"
server=""
trap '[ -z "$server" ] || kill "$server" 2>/dev/null || true; wait 2>/dev/null || true; rm -rf "$tmp"' EXIT
# Xvfb picks a free display number and writes it to fd 3 once it listens.
Xvfb -displayfd 3 -screen 0 800x600x24 -nolisten tcp 3>"$tmp/display" >/dev/null 2>&1 &
server=$!
# Starting the server can take a while on a loaded machine.
for _ in $(seq 300); do [ -s "$tmp/display" ] && break; sleep 0.1; done
[ -s "$tmp/display" ] || { echo "the virtual X server did not start"; exit 1; }
# The display is the virtual server's; pasted, the command lists the modes
# of the display the terminal runs on.
export DISPLAY=":$(head -n1 "$tmp/display")"
run ddmodes
say "$(tr -d '\r' <<<"$LAST_OUTPUT" | grep -m1 bpp | tr -s ' ' | sed 's/^ //') (a virtual 800x600 display)"
EXPECTED_STATUS=1 run_line 'DISPLAY= ddmodes'
say "exit status $LAST_STATUS: $(tr -d '\r' <<<"$LAST_OUTPUT" | grep -m1 -i error)"
