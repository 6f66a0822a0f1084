# LINORD: sort the lines of a text file, then without repeats, reversed.
# LINORD: sort the lines of a text file, then again without repeats,
# in reverse, ignoring case.
set -e
source "$(dirname "${BASH_SOURCE[0]}")/common.bash"
printf 'pear\nApple\nfig\napple\npear\nBanana\n' > fruit.txt
run LINORD fruit.txt
say "fruit.txt.srt: $(tr -d '\r' < fruit.txt.srt | paste -sd ' ')"
run LINORD fruit.txt sorted.txt /D /R /I
say "sorted.txt: $(tr -d '\r' < sorted.txt | paste -sd ' ')"
