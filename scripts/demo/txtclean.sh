# txtclean: a binary file stripped down to its lines of text.
set -e
source "$(dirname "${BASH_SOURCE[0]}")/common.bash"
printf '\001\002MZ\000\000header\377\nversion 1.2\000\000\000(c) Trevik\r\n' > sample.bin
run txtclean sample.bin
say "sample.asc: $(tr -d '\r' < sample.asc | cat -v | sed '/^$/d' | paste -sd '|' | sed 's/|/ | /g')"
more cat sample.asc
