// monoscr's input: any bytes, of any length, give a whole screen whose
// bitmap is taken from offset 62 on (zero where the input is short) and
// whose attributes are all the same.
#include "fuzz/fuzz_util.h"
#include "monoscr/monoscr.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  zxscreen::Screen screen = monoscr::screen_from_bmp(std::span<const std::uint8_t>(data, size));
  for (std::size_t i = zxscreen::kBitmapSize; i < zxscreen::kScreenSize; ++i)
    if (screen[i] != monoscr::kAttr) fuzz::finding("attribute byte");
  if (size <= monoscr::kPixelOffset) {
    for (std::size_t i = 0; i < zxscreen::kBitmapSize; ++i)
      if (screen[i] != 0) fuzz::finding("bitmap from nothing");
  }
  return 0;
}
