# LINORD: sort the lines of a text file, then again without repeats,
# in reverse, ignoring case.
set -e
printf 'pear\nApple\nfig\napple\npear\nBanana\n' > fruit.txt
echo '$ LINORD fruit.txt'
"$BIN/LINORD" fruit.txt 2>/dev/null
cat fruit.txt.srt
echo '$ LINORD fruit.txt sorted.txt /D /R /I'
"$BIN/LINORD" fruit.txt sorted.txt /D /R /I 2>/dev/null
cat sorted.txt
