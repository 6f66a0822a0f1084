// guidflip: converts a GUID between its 36-character text form and its 16
// bytes in memory order (first three groups low byte first). It looks only
// at the argument count and the text's length, never at the characters.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace guidflip {

inline constexpr std::string_view kUsage =
    "\nUse:\n"
    "  guidflip.exe 20d04fe0-3aea-1069-a2d8-08002b30309d\n"
    "  guidflip.exe E0 4F D0 20 EA 3A 69 10 A2 D8 08 00 2B 30 30 9D\n";

inline constexpr std::size_t kTextLength = 36;
inline constexpr std::size_t kByteCount = 16;

/// "20d04fe0-..." -> "E0 4F D0 20 ... 9D \n". `text` must be 36 characters.
std::string text_to_bytes(std::string_view text);
/// Sixteen byte arguments -> "20d04fe0-3aea-1069-a2d8-08002b30309d\n".
std::string bytes_to_text(const std::vector<std::string>& bytes);
/// The whole console output for the given arguments: a conversion, or the
/// usage text when the arguments fit neither form.
std::string run(const std::vector<std::string>& args);

}  // namespace guidflip
