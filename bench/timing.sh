# Timing helpers shared by every benchmark (sourced, never run alone).
# The machine is shared, so single timings mean little: the benchmarks run
# ours and the peer alternately several times and compare the medians.

# seconds_of <command...>: wall seconds of one run; its standard output is
# discarded so that it cannot mix with the figure.
seconds_of() {
  local start end
  start=$(date +%s%N)
  "$@" >/dev/null
  end=$(date +%s%N)
  awk -v ns=$((end - start)) 'BEGIN { printf "%.6f\n", ns / 1e9 }'
}

# median [numbers...]: the middle value of the arguments, or of the lines
# of standard input when there are none.
median() {
  if (($#)); then printf '%s\n' "$@"; else cat; fi |
    sort -g | awk '{ v[NR] = $1 } END { print v[int((NR + 1) / 2)] }'
}

# ratio <a> <b>: a / b with two decimals (0 when b is 0).
ratio() { awk -v a="$1" -v b="$2" 'BEGIN { printf "%.2f", (b > 0 ? a / b : 0) }'; }

# alternate <runs> <ours> <peer>: runs two shell command lines (functions
# and redirections allowed; each in a subshell, so a ulimit stays inside)
# alternately and prints "median-ours median-peer" in seconds.
alternate() {
  local runs=$1 ours=$2 peer=$3 i ours_times=() peer_times=()
  for ((i = 0; i < runs; i++)); do
    ours_times+=("$(seconds_of eval "( $ours )")")
    peer_times+=("$(seconds_of eval "( $peer )")")
  done
  echo "$(median "${ours_times[@]}") $(median "${peer_times[@]}")"
}
