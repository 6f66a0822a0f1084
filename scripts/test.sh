#!/usr/bin/env bash
# Checks the layout of the C++ sources, then builds and runs every test:
# the normal build with all tests; the tools with AddressSanitizer and
# UndefinedBehaviorSanitizer, with their unit tests, and the end-to-end
# tests run against them; then the two tools that use a second thread
# (LINORD, charstat) with ThreadSanitizer, their unit tests and their
# end-to-end tests. Compiler warnings are errors in the normal and the
# AddressSanitizer builds.
#
# The end-to-end tests only run built tools, so they are compiled once, in
# the normal build, and run against each build's tools in turn: they take
# the tools from $TREVIK_TOOLS_DIR (see trevik_test in cmake/trevik.cmake).
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
cd "$root"

bash scripts/install-deps.sh
jobs="$(nproc)"

# The layout first: it takes seconds and names the file to mend.
bash scripts/check_format.sh

# The normal build: configured as scripts/setup.sh configures it, so the
# tools the set-up built are not compiled again.
source scripts/build_options.bash
cmake -S . -B build "${release_options[@]}"
cmake --build build
(cd build && ctest --output-on-failure -j "$jobs")

# The end-to-end tests of the normal build, against the tools of another
# build: run_tools <build folder> <ctest label regex> [NAME=VALUE ...]
run_tools() {
  local bin="$root/$1/bin" labels="$2"
  shift 2
  (cd build && env TREVIK_TOOLS_DIR="$bin" "$@" ctest --output-on-failure --no-tests=error -j "$jobs" \
    -L "$labels")
}

cmake -S . -B build-asan -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DTREVIK_SANITIZE=ON \
  -DTREVIK_WERROR=ON
cmake --build build-asan
asan_env=(ASAN_OPTIONS=detect_leaks=1 UBSAN_OPTIONS=print_stacktrace=1)
(cd build-asan && env "${asan_env[@]}" ctest --output-on-failure -j "$jobs")
run_tools build-asan '^tools_' "${asan_env[@]}"

# The tools that run a second thread, under ThreadSanitizer.
cmake -S . -B build-tsan -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DTREVIK_TSAN=ON
cmake --build build-tsan --target linord_test charstat_test helper_thread_test linord charstat
tsan_env=(TSAN_OPTIONS="halt_on_error=1 second_deadlock_stack=1")
(cd build-tsan && env "${tsan_env[@]}" ctest --output-on-failure --no-tests=error -j "$jobs" \
  -L '^(linord_test|charstat_test|helper_thread_test)$')
run_tools build-tsan '^tools_(linord_test|charstat_test)_e2e$' "${tsan_env[@]}"
