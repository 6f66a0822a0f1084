// make_test_screen: writes a colourful ZX screen for demonstrations and
// manual checks, so none is ever taken from elsewhere. The top two thirds
// hold every paper and ink pair, normal and bright, with flash set on the
// right half; the bottom third holds lettering in a tiny 5 x 7 font and a
// rainbow bar. Not a deliverable.
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <string_view>

#include "cli/file.h"
#include "cli/io.h"
#include "cli/status.h"
#include "zxscreen/zxscreen.h"

namespace {

struct Glyph {
  char c;
  const char* rows[7];
};

// Only the letters the demo text needs.
constexpr Glyph kFont[] = {
    {'A', {" ### ", "#   #", "#   #", "#####", "#   #", "#   #", "#   #"}},
    {'B', {"#### ", "#   #", "#   #", "#### ", "#   #", "#   #", "#### "}},
    {'C', {" ####", "#    ", "#    ", "#    ", "#    ", "#    ", " ####"}},
    {'D', {"#### ", "#   #", "#   #", "#   #", "#   #", "#   #", "#### "}},
    {'E', {"#####", "#    ", "#    ", "#### ", "#    ", "#    ", "#####"}},
    {'F', {"#####", "#    ", "#    ", "#### ", "#    ", "#    ", "#    "}},
    {'G', {" ####", "#    ", "#    ", "#  ##", "#   #", "#   #", " ####"}},
    {'H', {"#   #", "#   #", "#   #", "#####", "#   #", "#   #", "#   #"}},
    {'I', {" ### ", "  #  ", "  #  ", "  #  ", "  #  ", "  #  ", " ### "}},
    {'K', {"#   #", "#  # ", "# #  ", "##   ", "# #  ", "#  # ", "#   #"}},
    {'L', {"#    ", "#    ", "#    ", "#    ", "#    ", "#    ", "#####"}},
    {'M', {"#   #", "## ##", "# # #", "#   #", "#   #", "#   #", "#   #"}},
    {'N', {"#   #", "##  #", "# # #", "#  ##", "#   #", "#   #", "#   #"}},
    {'O', {" ### ", "#   #", "#   #", "#   #", "#   #", "#   #", " ### "}},
    {'P', {"#### ", "#   #", "#   #", "#### ", "#    ", "#    ", "#    "}},
    {'R', {"#### ", "#   #", "#   #", "#### ", "# #  ", "#  # ", "#   #"}},
    {'S', {" ####", "#    ", "#    ", " ### ", "    #", "    #", "#### "}},
    {'T', {"#####", "  #  ", "  #  ", "  #  ", "  #  ", "  #  ", "  #  "}},
    {'V', {"#   #", "#   #", "#   #", "#   #", "#   #", " # # ", "  #  "}},
    {'X', {"#   #", "#   #", " # # ", "  #  ", " # # ", "#   #", "#   #"}},
    {'Z', {"#####", "    #", "   # ", "  #  ", " #   ", "#    ", "#####"}},
    {'0', {" ### ", "#   #", "#  ##", "# # #", "##  #", "#   #", " ### "}},
    {'7', {"#####", "    #", "   # ", "  #  ", " #   ", " #   ", " #   "}},
    {'-', {"     ", "     ", "     ", "#####", "     ", "     ", "     "}},
};

const Glyph* find_glyph(char c) {
  for (const Glyph& g : kFont)
    if (g.c == c) return &g;
  return nullptr;  // a space, or a letter the font lacks: left blank
}

void set_cell(zxscreen::Screen& s, int column, int row, std::uint8_t attr) {
  s[zxscreen::zx_attr_offset(column * 8, row * 8)] = attr;
}

// Writes `text` from cell (column, row), each letter in its own ink.
void draw_text(zxscreen::Screen& s, int column, int row, std::string_view text) {
  for (char c : text) {
    if (column >= 32) return;
    std::uint8_t ink = static_cast<std::uint8_t>(2 + column % 6);  // red .. yellow, on black
    set_cell(s, column, row, static_cast<std::uint8_t>(zxscreen::kBrightBit | ink));
    if (const Glyph* g = find_glyph(c))
      for (int line = 0; line < 7; ++line) {
        std::uint8_t bits = 0;
        for (int x = 0; x < 5; ++x)
          if (g->rows[line][x] == '#') bits |= static_cast<std::uint8_t>(0x40 >> x);
        s[zxscreen::zx_line_offset(row * 8 + line) + static_cast<std::size_t>(column)] = bits;
      }
    ++column;
  }
}

zxscreen::Screen make_screen() {
  zxscreen::Screen s{};
  // Rows 0..15: paper from the row, ink from the column, bright below row 7,
  // flash on the right half; 4 x 4 checks show both colours of each cell.
  for (int row = 0; row < 16; ++row)
    for (int column = 0; column < 32; ++column) {
      int attr = (row % 8) << 3 | column % 8;
      if (row >= 8) attr |= zxscreen::kBrightBit;
      if (column >= 16) attr |= 0x80;
      set_cell(s, column, row, static_cast<std::uint8_t>(attr));
      for (int line = 0; line < 8; ++line)
        s[zxscreen::zx_line_offset(row * 8 + line) + static_cast<std::size_t>(column)] =
            line < 4 ? 0xF0 : 0x0F;
    }
  for (int row = 16; row < 24; ++row)
    for (int column = 0; column < 32; ++column) set_cell(s, column, row, 0x00);
  draw_text(s, 1, 17, "TREVIK SOFT ZX SCREEN");
  draw_text(s, 1, 19, "INK 0-7 PAPER 0-7");
  draw_text(s, 1, 21, "BRIGHT AND FLASH");
  // A rainbow bar of paper colours along the bottom row, half bright.
  for (int column = 0; column < 32; ++column) {
    int attr = (column % 8) << 3 | (column >= 16 ? zxscreen::kBrightBit : 0);
    set_cell(s, column, 23, static_cast<std::uint8_t>(attr));
  }
  return s;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: make_test_screen output.scr\n");
    return cli::kStatusFailure;
  }
  zxscreen::Screen screen = make_screen();
  int err = 0;
  cli::File out = cli::File::open_write(argv[1], &err);
  if (out.is_open())
    err = cli::write_all(out.fd(), reinterpret_cast<const char*>(screen.data()), screen.size());
  if (err == 0) err = out.close();
  if (err != 0) {
    std::fprintf(stderr, "%s: %s\n", argv[1], std::strerror(err));
    return cli::kStatusFailure;
  }
  return cli::kStatusSuccess;
}
