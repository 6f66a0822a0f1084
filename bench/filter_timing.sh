# Shared by the txtclean, gapfold and charstat benchmarks: runs two commands
# alternately, several times each, and prints both medians and their ratio.
# The machine is shared, so single timings mean little; medians of
# alternating runs cancel most of the noise.
#
# Sourced with the benchmark's own argument (the folder of the built tools,
# build/bin by default); sets $bin and a work folder $work removed at exit.
set -euo pipefail
bin="$(cd "${1:-$(dirname "${BASH_SOURCE[0]}")/../build/bin}" && pwd)"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT

source "$(dirname "${BASH_SOURCE[0]}")/timing.sh"

# compare <label> <runs> <ours-function> <peer-function> <target ratio>
compare() {
  local label=$1 runs=$2 ours=$3 peer=$4 target=$5 m_ours m_peer
  read -r m_ours m_peer < <(alternate "$runs" "$ours" "$peer")
  awk -v l="$label" -v o="$m_ours" -v p="$m_peer" -v t="$target" -v n="$runs" 'BEGIN {
    printf "%s: ours %.3f s, peer %.3f s (medians of %d), ratio %.2f (target <= %s)\n",
           l, o, p, n, o / p, t }'
}
