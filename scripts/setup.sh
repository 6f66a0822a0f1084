#!/usr/bin/env bash
# Installs what the build needs, builds every tool into build/bin and runs a
# short demo of the tools on sample data made here. The test programs are
# left to scripts/test.sh, which builds them in the same folder, configured
# alike, so it compiles nothing of this build again. One line per step; the
# output of apt and of the build goes to log files in build/. A run that
# finds everything installed and built shows the demo in its compact form.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
cd "$root"
mkdir -p build

packages="$(bash scripts/install-deps.sh build/install-deps.log)"
echo "$packages"

log="$root/build/setup-build.log"
source scripts/build_options.bash
# Configured every time, so a folder configured otherwise before is set
# right; on a configured folder this takes a second.
if ! cmake -S . -B build "${release_options[@]}" >"$log" 2>&1; then
  echo "Build: configuring failed; the end of $log:" >&2
  tail -n 30 "$log" >&2
  exit 1
fi
if cmake --build build --target tools -- -n 2>/dev/null | grep -q '^ninja: no work to do'; then
  echo "Build: nothing to build, the tools in build/bin are up to date."
  built=0
else
  echo "Build: building every tool into build/bin, log in $log ..."
  started=$SECONDS
  if ! cmake --build build --target tools >>"$log" 2>&1; then
    echo "Build: failed; the end of $log:" >&2
    tail -n 30 "$log" >&2
    exit 1
  fi
  echo "Build: done in $((SECONDS - started)) s."
  built=1
fi

export BIN="$root/build/bin"
# The demo's files go with its scratch folder, so its commands alone would
# find nothing to work on; the README's examples make files that stay.
paste_hint="to try the tools, see Usage examples in README.md (they make sample files)"
if [[ "$built" == 0 && "$packages" == *"nothing to install"* ]]; then
  export DEMO_COMPACT=1
  echo "Demo, compact as nothing was installed or built; $paste_hint"
else
  export DEMO_COMPACT=0
  echo "Demo; $paste_hint"
fi
demo_dir="$(mktemp -d "${TMPDIR:-/tmp}/trevik-demo-XXXXXX")"
trap 'rm -rf "$demo_dir"' EXIT
failed=0
for demo in scripts/demo/*.sh; do
  name="$(basename "$demo" .sh)"
  [[ "$DEMO_COMPACT" == 1 ]] || echo
  echo "== $(sed -n '1s/^# //p' "$demo")"
  mkdir "$demo_dir/$name"
  (cd "$demo_dir/$name" && bash "$root/$demo") || { echo "(the $name demo failed)"; failed=1; }
done
[[ "$DEMO_COMPACT" == 1 ]] || echo
if ((failed)); then
  echo "Set-up done, but a demo failed. Every test: bash scripts/test.sh"
else
  echo "Set-up done: the tools are in build/bin. Every test: bash scripts/test.sh"
fi
exit $failed
