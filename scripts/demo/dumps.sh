# The dump tools: bytes as hexadecimal, decimal, binary, signed and word
# digit text, and b16load turning a hexadecimal dump back into the bytes.
set -e
printf 'Hi\n\377' >sample.bin
for tool in b16dump b10dump b2dump s10dump w16dump; do
  "$BIN/$tool" sample.bin "sample.$tool" >/dev/null
  printf '%-8s [%s]\n' "$tool" "$(cat "sample.$tool")"
done
"$BIN/b16load" sample.b16dump back.bin >/dev/null
cmp sample.bin back.bin && echo "b16load gave back sample.bin byte for byte"
