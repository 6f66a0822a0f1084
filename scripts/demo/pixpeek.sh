# PixPeek: a screen in a window, at single and (right click) double size.
# PixPeek: shows a striped screen on a short-lived virtual X server, takes
# a picture of its window at single size, right-clicks for double size and
# takes another. Every wait is bounded, so the demo never hangs.
set -e
source "$(dirname "${BASH_SOURCE[0]}")/common.bash"
tmp="$(mktemp -d)"
server=""
viewer=""
# Under set -e a failing kill (a viewer that already ended) would end the
# clean-up early and leave the server running; hence the || true.
cleanup() {
  [ -z "$viewer" ] || kill "$viewer" 2>/dev/null || true
  [ -z "$server" ] || kill "$server" 2>/dev/null || true
  wait 2>/dev/null || true
  rm -rf "$tmp"
}
trap cleanup EXIT

# A screen: every bitmap byte 01010101, the eight paper colours in bands
# of three character rows, each with the opposite ink, normal on the left
# half and bright on the right.
{
  head -c 6144 /dev/zero | tr '\0' '\125'
  LC_ALL=C awk 'BEGIN {
    for (row = 0; row < 24; row++)
      for (col = 0; col < 32; col++) {
        paper = int(row / 3)
        printf "%c", paper * 8 + (7 - paper) + (col >= 16 ? 64 : 0)
      }
  }'
} > stripes.scr

Xvfb -displayfd 3 -screen 0 800x600x24 -nolisten tcp 3>"$tmp/display" >/dev/null 2>&1 &
server=$!
# Starting the server can take a while on a loaded machine.
for _ in $(seq 300); do [ -s "$tmp/display" ] && break; sleep 0.1; done
[ -s "$tmp/display" ] || { echo "the virtual X server did not start"; exit 1; }
export DISPLAY=":$(head -n1 "$tmp/display")" NO_AT_BRIDGE=1 GSETTINGS_BACKEND=memory

# The viewer waits for its window to be closed, so it runs in the background
# here; pasted, the command shows the window on the terminal's display.
echo '$ PixPeek stripes.scr'
PixPeek stripes.scr &
viewer=$!
window=""
for _ in $(seq 300); do
  window="$(xdotool search --onlyvisible --name '^PixPeek: stripes' 2>/dev/null | head -n1)" || true
  [ -n "$window" ] && break
  sleep 0.1
done
[ -n "$window" ] || { echo "no viewer window appeared"; exit 1; }
sleep 0.3  # let the first paint land
say "window title: $(xdotool getwindowname "$window")"
timeout 10 import -window "$window" pixpeek-1x.png
size_1x="$(timeout 10 identify -format '%wx%h' pixpeek-1x.png)"
xdotool mousemove --window "$window" 20 20 click 3
sleep 0.5
timeout 10 import -window "$window" pixpeek-2x.png
say "window contents $size_1x, after a right click $(timeout 10 identify -format '%wx%h' pixpeek-2x.png)"
