# ODKROJ: cut a byte range (decimal, #hex or 0xhex) out of a file.
set -e
source "$(dirname "${BASH_SOURCE[0]}")/common.bash"
printf '0123456789ABCDEF' >digits.bin
run ODKROJ digits.bin part.bin '#a' 4
say "part.bin: $(cat part.bin)"
run ODKROJ digits.bin tail.bin 12 100
say "tail.bin: $(cat tail.bin) (the range is cut short at the end of the file)"
