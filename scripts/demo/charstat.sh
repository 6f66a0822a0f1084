# charstat: how often each byte value occurs, summed over several files.
set -e
source "$(dirname "${BASH_SOURCE[0]}")/common.bash"
printf 'hello\n' > one.txt
printf 'world\r\n' > two.txt
run charstat '*.txt'
say "13 bytes in one.txt and two.txt; $(grep -o '6C l *[0-9]*' <<<"$LAST_OUTPUT" | awk '{print "l (6C) occurs " $3 " times"}')"
