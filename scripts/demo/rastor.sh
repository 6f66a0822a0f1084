# RASTOR and monoscr: a test screen made here, converted to BMP pictures in
# colour, grey, monochrome and with a border, and back to a screen.
set -e
"$BIN/../helpers/make_test_screen" demo.scr
for name in colour grey mono framed; do cp demo.scr "$name.scr"; done
echo '$ RASTOR colour.scr -g grey.scr -m mono.scr -c -i -2 framed.scr'
"$BIN/RASTOR" colour.scr -g grey.scr -m mono.scr -c -i -2 framed.scr
if command -v /usr/bin/identify >/dev/null; then /usr/bin/identify colour.bmp grey.bmp mono.bmp framed.bmp; fi
echo '$ monoscr mono.bmp'
"$BIN/monoscr" mono.bmp
if cmp -s -n 6144 OUT.ZXS demo.scr; then
  echo "OUT.ZXS holds the test screen's bitmap again ($(wc -c < OUT.ZXS) bytes)"
else
  echo "OUT.ZXS differs from the test screen's bitmap" >&2
  exit 1
fi
