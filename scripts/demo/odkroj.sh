# ODKROJ: cut a byte range (decimal, #hex or 0xhex) out of a file.
set -e
printf '0123456789ABCDEF' >digits.bin
echo '$ ODKROJ digits.bin part.bin #a 4'
"$BIN/ODKROJ" digits.bin part.bin '#a' 4
echo "part.bin: $(cat part.bin)"
echo '$ ODKROJ digits.bin tail.bin 12 100'
"$BIN/ODKROJ" digits.bin tail.bin 12 100
echo "tail.bin: $(cat tail.bin)"
