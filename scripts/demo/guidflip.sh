# guidflip: a GUID's text form to its bytes in memory order, and back.
set -e
source "$(dirname "${BASH_SOURCE[0]}")/common.bash"
run guidflip 20d04fe0-3aea-1069-a2d8-08002b30309d
say "$(tr -d '\r' <<<"$LAST_OUTPUT")"
run guidflip E0 4F D0 20 EA 3A 69 10 A2 D8 08 00 2B 30 30 9D
say "$(tr -d '\r' <<<"$LAST_OUTPUT")"
