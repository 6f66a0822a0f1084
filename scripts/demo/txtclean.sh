# txtclean: a binary file stripped down to its lines of text.
set -e
printf '\001\002MZ\000\000header\377\nversion 1.2\000\000\000(c) Trevik\r\n' > sample.bin
echo '$ txtclean sample.bin'
"$BIN/txtclean" sample.bin
echo '$ cat sample.asc'
cat sample.asc
