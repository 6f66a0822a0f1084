# gapfold: runs of spaces that reach a tab stop become TABs.
set -e
printf 'int main()\n{\n        return 0;       /* done */\n}\n' > spaced.c
echo '$ gapfold spaced.c tabbed.c'
"$BIN/gapfold" spaced.c tabbed.c
echo '$ od -c tabbed.c'
od -c tabbed.c
