#!/usr/bin/env bash
# Packs the build into its two Debian packages in a scratch folder and
# checks what a Debian maintainer checks: each package holds exactly its
# tools, their gzipped manual pages (which man finds), their completion,
# the machine-readable copyright and changelog.Debian.gz; the console
# package depends on no X or GTK library; every binary is stripped and
# hardened (PIE, relro, bind-now, stack protector, fortified calls); and
# lintian finds no error, warning or note (info); the tags that do not fit
# this suite are overridden in packaging/<package>.lintian-overrides.
# Usage: check_packages.sh <build folder> <console tools> -- <X tools>
set -uo pipefail
build="$(realpath "$1")"; shift
console=(); x11=()
while (($#)) && [[ "$1" != -- ]]; do console+=("$1"); shift; done
shift
x11=("$@")
work="$(mktemp -d "${TMPDIR:-/tmp}/package-check-XXXXXX")"
trap 'rm -rf "$work"' EXIT
failed=0
fail() { echo "$1"; failed=1; }

if ! log="$(cpack -G DEB --config "$build/CPackConfig.cmake" -B "$work" 2>&1)"; then
  echo "$log"
  exit 1
fi

# check_package <package> <tool>...
check_package() {
  local package="$1"; shift
  local tools=("$@") deb root field tool file expected listed headers symbols
  deb="$(find "$work" -maxdepth 1 -name "${package}_*.deb")"
  if [[ -z "$deb" || "$(wc -l <<<"$deb")" != 1 ]]; then
    fail "$package: cpack wrote no single .deb: $(ls "$work")"
    return
  fi
  root="$work/root-$package"
  dpkg-deb -x "$deb" "$root" || { fail "$package: dpkg-deb -x failed"; return; }

  # The files, exactly.
  expected="$(
    for tool in "${tools[@]}"; do
      echo "usr/bin/$tool"
      echo "usr/share/man/man1/$tool.1.gz"
      echo "usr/share/bash-completion/completions/$tool"
    done
    echo "usr/share/bash-completion/completions/$package"
    echo "usr/share/doc/$package/copyright"
    echo "usr/share/doc/$package/changelog.Debian.gz"
    [[ -f "$(dirname "$0")/$package.lintian-overrides" ]] && echo "usr/share/lintian/overrides/$package"
  )"
  listed="$(cd "$root" && find . ! -type d | sed 's|^\./||')"
  [[ "$(sort <<<"$expected")" == "$(sort <<<"$listed")" ]] ||
    fail "$package: holds $(echo $listed); expected $(echo $expected)"

  # The control fields a maintainer looks at.
  for field in Package Version Architecture Maintainer Section Priority Description Depends; do
    [[ -n "$(dpkg-deb -f "$deb" "$field")" ]] || fail "$package: no $field field"
  done
  [[ "$(dpkg-deb -f "$deb" Package)" == "$package" ]] || fail "$package: wrong Package field"
  [[ "$(dpkg-deb -f "$deb" Maintainer)" =~ ^[^\<]+\ \<[^@\>]+@[^@\>]+\.[a-z]+\>$ &&
     "$(dpkg-deb -f "$deb" Maintainer)" != *localhost* ]] ||
    fail "$package: Maintainer is not a name and a real address: $(dpkg-deb -f "$deb" Maintainer)"

  # Every binary stripped and hardened.
  for tool in "${tools[@]}"; do
    file="$root/usr/bin/$tool"
    [[ -x "$file" ]] || continue
    headers="$(readelf -hlSdW "$file" 2>&1)"
    symbols="$(readelf --dyn-syms -W "$file" 2>&1)"
    grep -qE '\.symtab|\.debug_' <<<"$headers" && fail "$tool: not stripped"
    grep -q 'DYN (Position-Independent' <<<"$headers" || fail "$tool: not position-independent"
    grep -q GNU_RELRO <<<"$headers" || fail "$tool: no relro"
    grep -q BIND_NOW <<<"$headers" || fail "$tool: not bound at start-up (no bind-now)"
    grep -q ' __stack_chk_fail@' <<<"$symbols" || fail "$tool: no stack protector"
    grep -q '_chk@' <<<"$symbols" || fail "$tool: no fortified calls"
  done

  # Manual pages gzipped and found by man in the package's tree.
  for tool in "${tools[@]}"; do
    file="$root/usr/share/man/man1/$tool.1.gz"
    gzip -t "$file" 2>/dev/null || fail "$tool: manual page not gzipped"
    [[ "$(man -M "$root/usr/share/man" -w "$tool" 2>/dev/null)" == "$file" ]] ||
      fail "$tool: man does not find its page in the package"
  done

  # Copyright in the machine-readable format; changelog.Debian.gz of this version.
  file="$root/usr/share/doc/$package/copyright"
  head -n 1 "$file" | grep -qx 'Format: https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/' ||
    fail "$package: copyright is not in the machine-readable format"
  grep -q '^License: Expat$' "$file" && grep -q '^Copyright: .*Trevik tools contributors$' "$file" ||
    fail "$package: copyright does not give the MIT (Expat) licence and its holders"
  file="$root/usr/share/doc/$package/changelog.Debian.gz"
  [[ "$(gzip -dc "$file" 2>/dev/null | head -n 1)" == "trevik-tools ($(dpkg-deb -f "$deb" Version)) "* ]] ||
    fail "$package: changelog.Debian.gz does not begin with this version"
}

check_package trevik-tools "${console[@]}"
check_package trevik-tools-x11 "${x11[@]}"

# The console package needs no X, GTK or anything of the desktop stack;
# the X package depends on what its tools link and on the icon theme.
depends="$(dpkg-deb -f "$work"/trevik-tools_*.deb Depends 2>/dev/null)"
x_libraries='libx11|libxrandr|libxext|libxcb|libgtk|libgdk|libcairo|libpango|libglib|libatk|libharfbuzz|adwaita'
grep -qiE "$x_libraries" <<<"$depends" && fail "trevik-tools depends on X or GTK: $depends"
grep -q 'libc6' <<<"$depends" || fail "trevik-tools: Depends lacks libc6: $depends"
depends="$(dpkg-deb -f "$work"/trevik-tools-x11_*.deb Depends 2>/dev/null)"
for library in libgtk-3-0 libx11-6 libxrandr2 adwaita-icon-theme; do
  grep -q "\\b$library\\b" <<<"$depends" || fail "trevik-tools-x11: Depends lacks $library: $depends"
done

if ! command -v lintian >/dev/null; then
  fail "lintian is not installed (bash scripts/install-deps.sh installs it)"
elif ! log="$(lintian --info --fail-on error,warning,info "$work"/*.deb 2>&1)"; then
  fail "lintian: $log"
fi
exit $failed
