# lstconv: a small listing (listing columns, then label, mnemonic, operand
# and comment at fixed columns) turned into free-form source.
set -e
printf '%s\n' \
  'ORVAS 09/2  demo.asm  page 1' \
  '00001 8000             ; demo program' \
  '00002 8000 3E01        start  ld   a,1                 set a' \
  '00003 8002 10FE        loop   djnz loop' \
  '00004 8004 C9                 ret' \
  '00005 8005             Table  db   1,2' > demo.lst
echo '$ lstconv demo.lst demo.asm'
"$BIN/lstconv" demo.lst demo.asm
echo '$ cat -A demo.asm'
cat -A demo.asm
