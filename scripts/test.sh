#!/usr/bin/env bash
# Checks the layout of the C++ sources, builds the suite twice (normal,
# and with AddressSanitizer and UndefinedBehaviorSanitizer) and runs every
# test in both builds, which treat compiler warnings as errors; then runs
# the tests of the two tools that use a second thread under
# ThreadSanitizer.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
cd "$root"

bash scripts/install-deps.sh
jobs="$(nproc)"

# The layout first: it takes seconds and names the file to mend.
bash scripts/check_format.sh

cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=Release -DTREVIK_WERROR=ON
cmake --build build
(cd build && ctest --output-on-failure -j "$jobs")

cmake -S . -B build-asan -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DTREVIK_SANITIZE=ON \
  -DTREVIK_WERROR=ON
cmake --build build-asan
(cd build-asan && ASAN_OPTIONS=detect_leaks=1 UBSAN_OPTIONS=print_stacktrace=1 \
  ctest --output-on-failure -j "$jobs")

# The tools that run a second thread (LINORD, charstat), their tests under
# ThreadSanitizer: the unit tests and the end-to-end runs of those tools.
cmake -S . -B build-tsan -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DTREVIK_TSAN=ON
cmake --build build-tsan --target linord_test charstat_test
for test in linord/linord_test charstat/charstat_test; do
  TSAN_OPTIONS="halt_on_error=1 second_deadlock_stack=1" "build-tsan/$test" --gtest_brief=1
done
