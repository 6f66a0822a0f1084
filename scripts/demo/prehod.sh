# PREHOD: copy a file, replacing one byte string by another (~XX is a byte).
set -e
printf 'line one\r\nline two\r\n' >dos.txt
echo '$ PREHOD dos.txt unix.txt ~0d~0a ~0a'
"$BIN/PREHOD" dos.txt unix.txt '~0d~0a' '~0a'
od -c unix.txt
