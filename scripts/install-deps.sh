#!/usr/bin/env bash
# Installs the Debian packages listed in scripts/deps/*.txt that are not
# installed yet. Runs as root on Debian 12. Prints one line; apt's own
# output goes to a log file, shown only when apt fails.
#   bash scripts/install-deps.sh [log file]     (default: build/install-deps.log)
set -euo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
log="${1:-$here/../build/install-deps.log}"

mapfile -t wanted < <(cat "$here"/deps/*.txt | sed 's/#.*//' | tr -s ' \t' '\n' | sed '/^$/d' | sort -u)
# One query for all: a package dpkg does not know is simply not listed.
mapfile -t installed < <(dpkg-query -W -f='${Package} ${Status}\n' "${wanted[@]}" 2>/dev/null |
                         awk '$2 == "install" && $4 == "installed" { print $1 }')
missing=()
for pkg in "${wanted[@]}"; do
  [[ " ${installed[*]} " == *" $pkg "* ]] || missing+=("$pkg")
done

if ((${#missing[@]} == 0)); then
  echo "Packages: nothing to install, all ${#wanted[@]} build and test packages are there."
  exit 0
fi
mkdir -p "$(dirname "$log")"
log="$(realpath "$log")"
echo "Packages: installing ${#missing[@]} of ${#wanted[@]} (${missing[*]}), log in $log ..."
export DEBIAN_FRONTEND=noninteractive
SUDO=""
[[ "$(id -u)" == 0 ]] || SUDO="sudo"
started=$SECONDS
if ! { $SUDO apt-get update && $SUDO apt-get install -y --no-install-recommends "${missing[@]}"; } >"$log" 2>&1; then
  echo "Packages: apt-get failed; the end of $log:" >&2
  tail -n 20 "$log" >&2
  exit 1
fi
echo "Packages: installed in $((SECONDS - started)) s."
