// Test-only: a small screen file whose every pixel colour is worked out by
// hand, shared by the viewer's unit tests and its window tests.
#pragma once

#include <string>

namespace pixpeek {

// Cell (0,0): flash, bright, paper 0, ink 7; its first pixel is ink, so
// pixel (0,0) is bright white and the other 63 are black. Cell (1,0):
// paper 1 (blue), ink 2 (red); its last pixel (15,0) is ink. The file
// ends there, so every other cell keeps the pre-fill (black ink on white
// paper, 195): the last bitmap bit, pixel (255,191), is black.
inline std::string cells_screen() {
  std::string screen(6146, '\0');
  screen[0] = '\x80';
  screen[1] = '\x01';
  screen[6143] = '\x01';
  screen[6144] = '\xC7';
  screen[6145] = '\x0A';
  return screen;
}

}  // namespace pixpeek
