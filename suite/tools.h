// The deliverables every suite-wide test runs: the build's one list of
// them, handed over by CMake as a comma-separated string.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "testkit/testkit.h"

namespace suite {

inline std::vector<std::string> tool_names() {
  std::vector<std::string> names;
  std::string all = TOOL_NAMES;
  for (std::size_t start = 0; start <= all.size();) {
    std::size_t comma = all.find(',', start);
    if (comma == std::string::npos) comma = all.size();
    names.push_back(all.substr(start, comma - start));
    start = comma + 1;
  }
  return names;
}

/// The name of a test case per tool: the tool's name.
inline std::string case_name(const testing::TestParamInfo<std::string>& tool) { return tool.param; }

inline std::string tool_path(const std::string& name) { return testkit::tool(name); }

}  // namespace suite
