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

# seconds_of <command...>: wall time of one run, in seconds.
seconds_of() {
  local start end
  start=$(date +%s%N)
  "$@"
  end=$(date +%s%N)
  echo $(( (end - start) / 1000 )) | awk '{ printf "%.6f\n", $1 / 1e6 }'
}

median() { sort -g | awk '{ v[NR] = $1 } END { print v[int((NR + 1) / 2)] }'; }

# compare <label> <runs> <ours-function> <peer-function> <target ratio>
compare() {
  local label=$1 runs=$2 ours=$3 peer=$4 target=$5 i
  local ours_times=() peer_times=()
  for ((i = 0; i < runs; i++)); do
    ours_times+=("$(seconds_of "$ours")")
    peer_times+=("$(seconds_of "$peer")")
  done
  local m_ours m_peer
  m_ours=$(printf '%s\n' "${ours_times[@]}" | median)
  m_peer=$(printf '%s\n' "${peer_times[@]}" | median)
  awk -v l="$label" -v o="$m_ours" -v p="$m_peer" -v t="$target" 'BEGIN {
    printf "%s: ours %.3f s, peer %.3f s (medians of %d), ratio %.2f (target <= %s)\n",
           l, o, p, '"$runs"', o / p, t }'
}
