// Test helper: runs a Dumper or a Loader over a text split into blocks of a
// given size, the way the tools' read loop does, so tests can put unit and
// pair boundaries on every block edge.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace dumps {

template <class Converter>
std::string convert_in_blocks(Converter converter, std::string_view in, std::size_t block) {
  std::string result;
  std::vector<char> buf(converter.max_output(block));
  for (std::size_t at = 0; at < in.size(); at += block) {
    char* end = converter.convert(in.substr(at, block), buf.data());
    result.append(buf.data(), end);
  }
  char* end = converter.finish(buf.data());
  return result.append(buf.data(), end);
}

}  // namespace dumps
