#!/usr/bin/env bash
# Makes the sample files that the README's usage examples work on, in the
# folder given (created when missing), so every example there can be pasted
# as it stands. The files are small and always the same bytes; a second run
# writes them again.
#   bash scripts/samples.sh <folder>
set -euo pipefail
if [[ $# -ne 1 ]]; then
  echo "Use: bash scripts/samples.sh <folder>" >&2
  exit 1
fi
mkdir -p "$1"
cd "$1"

# Pseudo-random bytes that are the same on every machine: the generator
# x = (75 x + 74) mod 65537 stays far inside the exact integers of awk's
# numbers. LC_ALL=C makes %c write every value 0..255 as that one byte.
bytes() {  # bytes <count> <seed>
  LC_ALL=C awk -v count="$1" -v seed="$2" 'BEGIN {
    x = seed
    for (i = 0; i < count; i++) { x = (75 * x + 74) % 65537; printf "%c", x % 256 }
  }'
}

# LINORD: names to sort (repeats and mixed case), and a log whose text from
# column 5 on is the part worth sorting by.
printf '%s\n' Novak novak Horvath Kral Novak Benes > names.txt
printf '%s\n' '0001 boot ok' '0002 disk full' '0003 alarm' '0004 boot ok' > log.txt

# PREHOD: a text with CR LF line ends, and a binary file holding a name.
printf 'line one\r\nline two\r\n' > dos.txt
{ printf '\001\002old name\000'; bytes 32 7; printf 'old name\377'; } > in.bin

# ODKROJ: a disk image with a boot sector, and a dump long enough for a
# kilobyte from offset #1bc0 (7104).
{ bytes 510 11; printf '\125\252'; bytes 1024 12; } > disk.img
bytes 9000 13 > dump.bin

# txtclean: a binary file with lines of text among other bytes.
printf '\177ELF\002\001\000\000firmware 2.1\000\000(c) Trevik soft\r\n\001build 1994\n\377\377' > firmware.bin

# gapfold: C source indented and aligned with spaces.
printf 'int main()\n{\n        return 0;       /* done */\n}\n' > spaced.c

# charstat: two text files and a small binary one.
printf 'hello\n' > one.txt
printf 'world\r\n' > two.txt
bytes 64 17 > logo.bin

# The dumps: a file of every byte value, once.
LC_ALL=C awk 'BEGIN { for (i = 0; i < 256; i++) printf "%c", i }' > data.bin

# lstconv: a listing with the listing's columns, then label, mnemonic,
# operand and comment in their fixed columns.
printf '%s\n' \
  'ORVAS 09/2  demo.asm  page 1' \
  '00001 8000             ; demo program' \
  '00002 8000 3E01        start  ld   a,1                 set a' \
  '00003 8002 10FE        loop   djnz loop' \
  '00004 8004 C9                 ret' \
  '00005 8005             Table  db   1,2' > demo.lst

# ZX screens: 6144 bitmap bytes and 768 attribute bytes each.
screen() {  # screen <seed>: a bitmap of 4-pixel bars over pseudo-random colours
  LC_ALL=C awk 'BEGIN { for (i = 0; i < 6144; i++) printf "%c", (i % 2 ? 15 : 240) }'
  bytes 768 "$1"
}
screen 21 > GAME.SCR
screen 22 > a.scr
screen 23 > b.scr
