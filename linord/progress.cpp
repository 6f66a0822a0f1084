#include "linord/progress.h"

#include <chrono>
#include <cstdio>
#include <string>

namespace linord {

Clock process_clock() {
  auto start = std::chrono::steady_clock::now();
  return [start] {
    auto elapsed = std::chrono::steady_clock::now() - start;
    return static_cast<std::uint64_t>(
        std::chrono::duration_cast<std::chrono::milliseconds>(elapsed).count());
  };
}

std::uint64_t progress_percent(std::uint64_t done, std::uint64_t total) {
  if (total == 0 || done > total) return 10000;
  // Scaling both down keeps the product within 32 bits for the counts the
  // line was made for; the rounding it causes is part of what it shows.
  if (done > 400000) {
    done /= 256;
    total /= 256;
  }
  return done * 10000 / total;
}

void Progress::show(int pass, std::uint64_t done, std::uint64_t total, std::uint64_t lines,
                    std::uint64_t bytes) {
  last_ = clock_();
  std::uint64_t p = progress_percent(done, total);
  console_.out.printf(
      "\rPass %d/%c  %3llu.%02llu%%  (%llu lines, %llu bytes) ", pass, passes_,
      static_cast<unsigned long long>(p / 100), static_cast<unsigned long long>(p % 100),
      static_cast<unsigned long long>(lines), static_cast<unsigned long long>(bytes));
  console_.err.write(" ");
}

}  // namespace linord
