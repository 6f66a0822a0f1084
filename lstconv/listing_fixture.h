// Test-only: builds listing lines column by column, the way the listing
// lays them out, so each fixture shows which field sits where.
#pragma once

#include <algorithm>
#include <cstddef>
#include <initializer_list>
#include <string>
#include <string_view>
#include <utility>

namespace lstconv::testing {

/// The listing's own columns 0-22: line number, address and code bytes.
inline constexpr std::string_view kListingColumns = "00012 8000 3E01        ";
static_assert(kListingColumns.size() == 23);

using Field = std::pair<std::size_t, std::string_view>;

/// kListingColumns, then each text at its column (gaps filled with
/// spaces), then `end`.
inline std::string listing(std::initializer_list<Field> fields, std::string_view end = "\n") {
  std::string line(kListingColumns);
  for (const auto& [column, text] : fields) {
    line.resize(std::max(line.size(), column + text.size()), ' ');
    line.replace(column, text.size(), text);
  }
  return line.append(end);
}

}  // namespace lstconv::testing
