# lstconv: an assembler listing turned into free-form source.
# lstconv: a small listing (listing columns, then label, mnemonic, operand
# and comment at fixed columns) turned into free-form source.
set -e
source "$(dirname "${BASH_SOURCE[0]}")/common.bash"
printf '%s\n' \
  'ORVAS 09/2  demo.asm  page 1' \
  '00001 8000             ; demo program' \
  '00002 8000 3E01        start  ld   a,1                 set a' \
  '00003 8002 10FE        loop   djnz loop' \
  '00004 8004 C9                 ret' \
  '00005 8005             Table  db   1,2' > demo.lst
run lstconv demo.lst demo.asm
say "demo.asm: $(wc -l < demo.asm) lines, the first: $(head -n 2 demo.asm | tail -n 1 | tr -d '\r' | tr '\t' ' ' | tr -s ' ')"
more cat -A demo.asm
