# ddmodes: the display modes of a short-lived virtual X server, then the
# report when no display can be reached.
set -e
tmp="$(mktemp -d)"
server=""
trap '[ -n "$server" ] && kill "$server" 2>/dev/null; wait 2>/dev/null; rm -rf "$tmp"' EXIT
# Xvfb picks a free display number and writes it to fd 3 once it listens.
Xvfb -displayfd 3 -screen 0 800x600x24 -nolisten tcp 3>"$tmp/display" >/dev/null 2>&1 &
server=$!
# Starting the server can take a while on a loaded machine.
for _ in $(seq 300); do [ -s "$tmp/display" ] && break; sleep 0.1; done
[ -s "$tmp/display" ] || { echo "the virtual X server did not start"; exit 1; }
echo '$ DISPLAY=<virtual 800x600x24> ddmodes'
DISPLAY=":$(head -n1 "$tmp/display")" "$BIN/ddmodes"
echo '$ DISPLAY= ddmodes'
DISPLAY= "$BIN/ddmodes" || echo "(exit status $?)"
