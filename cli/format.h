// printf-style formatting for the texts the tools quote in C format: the
// console's printf formats through here.
#pragma once

#include <cstdarg>
#include <functional>
#include <string_view>

namespace cli {

/// Formats `format` with `args` and hands the text to `sink`. A text of up
/// to 4 KiB is formatted on the stack, so a message needs no memory even
/// when none is left; a longer one (a long file name) is formatted again
/// into a buffer of its size. Returns false when formatting fails, else
/// what `sink` returns. `args` is left as it was handed in.
bool vformat_to(const std::function<bool(std::string_view)>& sink, const char* format,
                va_list args);

}  // namespace cli
