// What LINORD's own order makes of a set of lines, for the tests that
// compare a run's result with it.
#pragma once

#include <algorithm>
#include <string>
#include <string_view>
#include <vector>

#include "linord/order.h"

namespace linord {

/// `lines` as `order` sorts them. Views, so that sorting moves no text: in
/// the sanitizer builds the test code runs unoptimised, where moving
/// strings would cost more than the run under test.
inline std::vector<std::string_view> sorted_views(const Order& order,
                                                  const std::vector<std::string>& lines) {
  std::vector<std::string_view> sorted(lines.begin(), lines.end());
  std::sort(sorted.begin(), sorted.end(), [&order](std::string_view a, std::string_view b) {
    return order.compare_lines(a, b) < 0;
  });
  return sorted;
}

}  // namespace linord
