# PREHOD: copy a file, replacing one byte string by another (~XX is a byte).
set -e
source "$(dirname "${BASH_SOURCE[0]}")/common.bash"
printf 'line one\r\nline two\r\n' >dos.txt
run PREHOD dos.txt unix.txt '~0d~0a' '~0a'
say "dos.txt: $(wc -c < dos.txt) bytes with CR LF; unix.txt: $(wc -c < unix.txt) bytes with LF alone"
more od -c unix.txt
