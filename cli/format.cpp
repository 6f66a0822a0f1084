/*
 * Formats a printf-style text into a stack buffer, and when it does not fit, formats it again into
 * a heap string sized from the length the first pass reported.
 */
#include "cli/format.h"

#include <cstdio>
#include <string>

namespace cli {

bool vformat_to(const std::function<bool(std::string_view)>& sink, const char* format,
                va_list args) {
  char small[4096 + 256];
  va_list again;
  // Each pass formats from a copy, since vsnprintf consumes the va_list; this leaves `args` whole
  // for the second pass.
  va_copy(again, args);
  int n = std::vsnprintf(small, sizeof small, format, again);
  va_end(again);
  if (n < 0) return false;
  if (static_cast<std::size_t>(n) < sizeof small)
    return sink(std::string_view(small, static_cast<std::size_t>(n)));
  // One extra byte holds the terminating NUL that vsnprintf writes; the view passed to `sink`
  // leaves it out.
  std::string big(static_cast<std::size_t>(n) + 1, '\0');
  va_copy(again, args);
  std::vsnprintf(big.data(), big.size(), format, again);
  va_end(again);
  return sink(std::string_view(big.data(), static_cast<std::size_t>(n)));
}

}  // namespace cli
