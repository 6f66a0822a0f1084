# b16dump, b10dump, b2dump, s10dump, w16dump: bytes as digits; b16load: back.
# The dump tools: bytes as hexadecimal, decimal, binary, signed and word
# digit text, and b16load turning a hexadecimal dump back into the bytes.
set -e
source "$(dirname "${BASH_SOURCE[0]}")/common.bash"
printf 'Hi\n\377' >sample.bin
for tool in b16dump b10dump b2dump s10dump w16dump; do
  if compact; then "$tool" sample.bin "sample.$tool" >/dev/null; else run "$tool" sample.bin "sample.$tool"; fi
  say "$(printf '%-8s [%s]' "$tool" "$(cat "sample.$tool")")"
done
run b16load sample.b16dump back.bin
cmp sample.bin back.bin && say "back.bin is sample.bin again, byte for byte"
