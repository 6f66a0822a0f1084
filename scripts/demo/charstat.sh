# charstat: how often each byte value occurs, summed over several files.
set -e
printf 'hello\n' > one.txt
printf 'world\r\n' > two.txt
echo '$ charstat "*.txt"'
"$BIN/charstat" "*.txt"
