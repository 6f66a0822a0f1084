# gapfold: runs of spaces that reach a tab stop become TABs.
set -e
source "$(dirname "${BASH_SOURCE[0]}")/common.bash"
printf 'int main()\n{\n        return 0;       /* done */\n}\n' > spaced.c
run gapfold spaced.c tabbed.c
say "spaced.c: $(wc -c < spaced.c) bytes; tabbed.c: $(wc -c < tabbed.c) bytes, $(tr -cd '\t' < tabbed.c | wc -c) TABs, CR LF line ends"
more od -c tabbed.c
