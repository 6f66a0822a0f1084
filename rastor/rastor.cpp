#include "rastor/rastor.h"

#include <algorithm>
#include <cerrno>
#include <sys/stat.h>

#include "cli/file.h"
#include "cli/io.h"
#include "cli/ordered.h"
#include "cli/replacement.h"

namespace rastor {

namespace {

constexpr std::size_t kFileHeaderSize = 14;
constexpr std::size_t kInfoHeaderSize = 40;
constexpr std::size_t kHeadersSize = kFileHeaderSize + kInfoHeaderSize;

// Everything that differs between the four pictures RASTOR writes.
struct Layout {
  std::uint32_t width, height;
  std::uint16_t bits_per_pixel;
  std::size_t row_bytes;
  std::span<const zxscreen::PaletteEntry> palette;

  std::size_t pixel_offset() const { return kHeadersSize + palette.size() * 4; }
  std::size_t pixel_bytes() const { return row_bytes * height; }
  std::size_t file_size() const { return pixel_offset() + pixel_bytes(); }
};

Layout layout_for(const Settings& s) {
  bool framed = s.border != kNoBorder;
  std::uint32_t width = framed ? 320 : 256;
  std::uint32_t height = framed ? 240 : 192;
  switch (s.mode) {
    case ColourMode::kMono:
      return {width, height, 1, width / 8,
              s.inverse_mask
                  ? std::span<const zxscreen::PaletteEntry>(zxscreen::kMonoPaletteInverse)
                  : std::span<const zxscreen::PaletteEntry>(zxscreen::kMonoPalette)};
    case ColourMode::kGrey: return {width, height, 4, width / 2, zxscreen::kGreyPalette};
    case ColourMode::kColour: break;
  }
  return {width, height, 4, width / 2, zxscreen::kColourPalette};
}

void put16(std::uint8_t* at, std::uint32_t value) {
  at[0] = static_cast<std::uint8_t>(value);
  at[1] = static_cast<std::uint8_t>(value >> 8);
}

void put32(std::uint8_t* at, std::uint32_t value) {
  put16(at, value);
  put16(at + 2, value >> 16);
}

void write_headers(const Layout& l, std::uint8_t* out) {
  std::fill_n(out, kHeadersSize, std::uint8_t{0});
  out[0] = 'B';
  out[1] = 'M';
  put32(out + 2, static_cast<std::uint32_t>(l.file_size()));
  put32(out + 10, static_cast<std::uint32_t>(l.pixel_offset()));
  put32(out + 14, kInfoHeaderSize);
  put32(out + 18, l.width);
  put32(out + 22, l.height);  // positive: rows are stored bottom-up
  put16(out + 26, 1);
  put16(out + 28, l.bits_per_pixel);
  put32(out + 34, static_cast<std::uint32_t>(l.pixel_bytes()));
  // Compression, resolutions and colour counts stay 0.
  std::uint8_t* entry = out + kHeadersSize;
  for (const zxscreen::PaletteEntry& e : l.palette) entry = std::copy(e.begin(), e.end(), entry);
}

// The border sits in the pixel data before the screen is drawn over it: 32
// columns each side, 24 lines above and below.
constexpr std::size_t kBorderRows = 24;
constexpr std::size_t kBorderColumns = 32;

void write_pixels(const zxscreen::Screen& screen, const Settings& s, const Layout& l,
                  std::span<std::uint8_t> pixels) {
  std::size_t origin = 0;
  if (s.border != kNoBorder) {
    std::uint8_t fill;
    if (s.mode == ColourMode::kMono)
      fill = (s.border & 1) ? 0xFF : 0x00;  // the border number's blue bit
    else
      fill = static_cast<std::uint8_t>(0x11 * s.border);  // never bright, never inverted
    std::fill(pixels.begin(), pixels.end(), fill);
    origin = kBorderRows * l.row_bytes + kBorderColumns * l.bits_per_pixel / 8;
  }
  if (s.mode == ColourMode::kMono)
    zxscreen::zx_bitmap_to_1bit(screen, pixels, l.row_bytes, origin);
  else
    zxscreen::zx_render_4bit(screen, s.inverse_mask, pixels, l.row_bytes, origin);
}

// A picture RASTOR wrote is an ordinary file, readable and writable as a
// new file would be, whatever bits the file it replaced had. Only a regular
// file: a device or FIFO named as the output keeps its own. Whether it
// worked changes nothing about the picture, so the result is not looked at.
void make_ordinary(int fd) {
  struct stat st;
  if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) return;
  const mode_t mode = cli::new_file_mode();
  if ((st.st_mode & 07777) != mode) (void)::fchmod(fd, mode);
}

FileOutcome replace_input(std::span<const std::uint8_t> image, FileOutcome outcome) {
  int err = 0;
  cli::Replacement file = cli::Replacement::create(outcome.output, &err, cli::Durability::kSync);
  if (!file.is_open()) return {Failure::kCreate, err, std::move(outcome.output)};
  err = cli::write_all(file.fd(), reinterpret_cast<const char*>(image.data()), image.size());
  if (err != 0) return {Failure::kWrite, err, std::move(outcome.output)};
  err = file.commit();
  if (err != 0) return {Failure::kClose, err, std::move(outcome.output)};
  // The replacement kept the screen's bits; the picture gets a new file's.
  (void)::chmod(outcome.output.c_str(), cli::new_file_mode());
  return outcome;
}

}  // namespace

bool apply_option(std::string_view arg, Settings& settings) {
  if (arg.size() != 2 || arg[0] != '-') return false;
  // Setting bit 5 lowers an ASCII capital and leaves digits as they are.
  char c = static_cast<char>(arg[1] | 0x20);
  if (c == 'n') {
    settings.inverse_mask = zxscreen::kNormal;
  } else if (c == 'i') {
    settings.inverse_mask = zxscreen::kInverse;
  } else if (c == 'c') {
    settings.mode = ColourMode::kColour;
  } else if (c == 'g') {
    settings.mode = ColourMode::kGrey;
  } else if (c == 'm') {
    settings.mode = ColourMode::kMono;
  } else if (arg[1] >= '0' && arg[1] <= '7') {
    settings.border = arg[1] - '0';
  } else {
    return false;
  }
  return true;
}

std::span<const std::uint8_t> build_bmp(const zxscreen::Screen& screen, const Settings& settings,
                                        ImageBuffer& buffer) {
  Layout l = layout_for(settings);
  write_headers(l, buffer.data());
  write_pixels(screen, settings, l,
               std::span<std::uint8_t>(buffer.data() + l.pixel_offset(), l.pixel_bytes()));
  return std::span<const std::uint8_t>(buffer.data(), l.file_size());
}

std::string output_name(std::string_view arg) {
  // A dot among the last four characters starts an extension of at most
  // three characters, unless a folder separator comes after it: "a.b/c"
  // names a file c, whose picture belongs beside it, not in a.bmp.
  std::size_t keep = arg.size();
  std::size_t first = arg.size() > 4 ? arg.size() - 4 : 0;
  for (std::size_t i = arg.size(); i > first; --i) {
    char c = arg[i - 1];
    if (c == '/') break;
    if (c == '.') {
      keep = i - 1;
      break;
    }
  }
  std::string name(arg.substr(0, keep));
  name += ".bmp";
  return name;
}

FileOutcome convert_file(const std::string& arg, const Settings& settings, ImageBuffer& buffer) {
  if (arg.size() > kMaxNameLength) return {Failure::kName, ENAMETOOLONG, {}};
  zxscreen::Screen screen;
  {
    // The screen may be a FIFO that keeps us waiting; it is closed once
    // its last byte is in, before the picture is written.
    int err = 0;
    cli::File in = cli::ordered_open_read(arg, &err);
    if (!in.is_open()) return {Failure::kRead, err, {}};
    zxscreen::ReadOutcome read = zxscreen::zx_read_screen_fd(in.fd(), screen);
    if (!read.ok()) return {Failure::kRead, read.error, {}};
  }

  std::span<const std::uint8_t> image = build_bmp(screen, settings, buffer);
  FileOutcome outcome{Failure::kNone, 0, output_name(arg)};

  int err = 0;
  // x.bmp is converted into x.bmp: the picture goes to a new file that
  // takes the screen's place only once complete, so a full disk or a kill
  // never costs the screen, the user's only copy.
  if (cli::same_file(arg, outcome.output)) return replace_input(image, std::move(outcome));
  cli::File file = cli::File::open_write(outcome.output, &err);
  if (!file.is_open()) return {Failure::kCreate, err, std::move(outcome.output)};
  err = cli::write_all(file.fd(), reinterpret_cast<const char*>(image.data()), image.size());
  if (err != 0) {
    file.close();  // left as far as it was written
    return {Failure::kWrite, err, std::move(outcome.output)};
  }
  make_ordinary(file.fd());
  err = file.close();
  if (err != 0) return {Failure::kClose, err, std::move(outcome.output)};
  return outcome;
}

Outcome convert_all(const std::vector<std::string>& args,
                    const std::function<void(const std::string&)>& on_start,
                    const std::function<void(const FileOutcome&)>& on_done) {
  Settings settings;
  ImageBuffer buffer;
  Outcome result;
  for (const std::string& arg : args) {
    if (apply_option(arg, settings)) continue;
    on_start(arg);
    const FileOutcome outcome = convert_file(arg, settings, buffer);
    on_done(outcome);
    if (outcome.failure == Failure::kNone)
      ++result.converted;
    else
      result.all_converted = false;
  }
  return result;
}

}  // namespace rastor
