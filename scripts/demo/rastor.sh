# RASTOR and monoscr: a screen to BMP pictures, and back to a screen.
# RASTOR and monoscr: a test screen made here, converted to BMP pictures in
# colour, grey, monochrome and with a border, and back to a screen.
set -e
source "$(dirname "${BASH_SOURCE[0]}")/common.bash"
"$BIN/../helpers/make_test_screen" demo.scr
for name in colour grey mono framed; do cp demo.scr "$name.scr"; done
run RASTOR colour.scr -g grey.scr -m mono.scr -c -i -2 framed.scr
for bmp in colour grey mono framed; do
  [[ "$(head -c 2 "$bmp.bmp")" == BM ]] || { echo "$bmp.bmp is no BMP picture" >&2; exit 1; }
done
say "$(tr -d '\r' <<<"$LAST_OUTPUT" | grep -i 'converted'): colour.bmp, grey.bmp, mono.bmp, framed.bmp (320x240)"
if command -v identify >/dev/null; then more identify colour.bmp grey.bmp mono.bmp framed.bmp; fi
run monoscr mono.bmp
if cmp -s -n 6144 OUT.ZXS demo.scr; then
  say "OUT.ZXS holds the test screen's bitmap again ($(wc -c < OUT.ZXS) bytes)"
else
  echo "OUT.ZXS differs from the test screen's bitmap" >&2
  exit 1
fi
