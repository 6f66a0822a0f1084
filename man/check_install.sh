#!/usr/bin/env bash
# Installs the build into a scratch prefix and checks the layout: every
# executable built into <build>/bin lands in bin under its own name, every
# installed executable has its manual page, and share/man/man1 holds exactly
# the named pages, gzipped.
# Usage: check_install.sh <build folder> <page name>...
set -uo pipefail
build="$1"; shift
prefix="$(mktemp -d "${TMPDIR:-/tmp}/install-check-XXXXXX")"
trap 'rm -rf "$prefix"' EXIT
failed=0
fail() { echo "$1"; failed=1; }

if ! log="$(cmake --install "$build" --prefix "$prefix" 2>&1)"; then
  echo "$log"
  exit 1
fi

for exe in "$build"/bin/*; do
  [[ -f "$exe" && -x "$exe" ]] || continue
  name="$(basename "$exe")"
  [[ -x "$prefix/bin/$name" ]] || fail "$name: built but not installed in bin"
done
for exe in "$prefix"/bin/*; do
  [[ -e "$exe" ]] || continue
  name="$(basename "$exe")"
  [[ -f "$prefix/share/man/man1/$name.1.gz" ]] || fail "$name: installed without a manual page"
done

expected="$(printf '%s.1.gz\n' "$@" | sort)"
installed="$(ls "$prefix/share/man/man1" 2>/dev/null | sort)"
[[ "$expected" == "$installed" ]] ||
  fail "share/man/man1 holds: $(echo $installed); expected: $(echo $expected)"
for page in "$prefix"/share/man/man1/*.gz; do
  gzip -t "$page" 2>/dev/null || fail "$(basename "$page"): not a gzip file"
done
exit $failed
