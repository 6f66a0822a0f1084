// The viewer's command-line handling and start-up, driven by a scripted
// platform whose answers come from the input, on a screen file whose bytes
// come from the input too. Nothing may crash, and the pictures the viewer
// hands over must have the sizes of the two scales.
#include <unistd.h>

#include <cstdio>

#include "fuzz/fuzz_util.h"
#include "pixpeek/viewer.h"

namespace {

class ScriptedPlatform : public pixpeek::Platform {
 public:
  ScriptedPlatform(std::string_view answers, std::string screen_path)
      : answers_(answers), screen_path_(std::move(screen_path)) {}

  pixpeek::Answer message_box(const std::string&, const std::string&, pixpeek::Buttons) override {
    if (++boxes_ > 8) return pixpeek::Answer::kCancel;  // a user gives up eventually
    return static_cast<pixpeek::Answer>(next() % 3);
  }
  void create_window(const std::string&) override {}
  int realize_palette(int) override { return next() % 20; }
  int display_colours() override { return next() % 2 ? 256 : 1 << 24; }
  std::optional<std::string> choose_file(const std::string&,
                                         std::span<const pixpeek::FileFilter>) override {
    if (next() % 2) return std::nullopt;
    return screen_path_;
  }
  void set_title(const std::string&) override {}
  void set_pictures(pixpeek::Picture scale1, pixpeek::Picture scale2) override {
    if (scale1.width != 256 || scale1.height != 192 || scale1.pixels.size() != 256u * 192 ||
        scale2.width != 512 || scale2.height != 384 || scale2.pixels.size() != 512u * 384)
      fuzz::finding("picture sizes");
  }
  void show() override {}
  int run_loop() override { return 0; }

 private:
  unsigned next() {
    return at_ < answers_.size() ? static_cast<unsigned char>(answers_[at_++]) : 1;
  }
  std::string_view answers_;
  std::size_t at_ = 0;
  int boxes_ = 0;
  std::string screen_path_;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  auto parts = fuzz::split_args(fuzz::as_text(data, size), 3);
  while (parts.size() < 3) parts.emplace_back();

  // Command line: the raw line from arguments, and the path found in it.
  auto args = fuzz::split_args(parts[0], 16);
  std::vector<const char*> argv;
  for (const std::string& a : args) argv.push_back(a.c_str());
  std::string raw = pixpeek::raw_command_line(argv);
  std::string path = pixpeek::command_line_path(raw);
  pixpeek::file_name(path);
  pixpeek::command_line_path(parts[0]);
  pixpeek::filter_globs(parts[0]);
  for (int scale : {1, 2}) {
    auto p = pixpeek::toggle_scale(
        scale, static_cast<signed char>(parts[1].empty() ? 0 : parts[1][0]), -5);
    if (p.left < 0 || p.top < 0) fuzz::finding("window placed off screen");
  }

  // Start-up on a screen file holding the input's third part.
  char name[] = "/tmp/pixpeek_fuzz_XXXXXX";
  int fd = mkstemp(name);
  if (fd < 0) return 0;
  if (write(fd, parts[2].data(), parts[2].size()) < 0) {
  }
  close(fd);
  ScriptedPlatform platform(parts[1], name);
  pixpeek::run_viewer(platform, parts[1].size() % 2 ? std::string_view(name) : std::string_view());
  std::remove(name);
  return 0;
}
