// PixPeek in a real window on a private virtual X server, driven and
// inspected with xdotool, xwininfo and ImageMagick's import.
#include <gtest/gtest.h>

#include <map>
#include <optional>
#include <sstream>

#include "testkit/virtual_display.h"
#include "pixpeek/test_screens.h"
#include "testkit/testkit.h"

namespace {

const std::string kExe = PIXPEEK_EXE;
const std::string kXdotool = "/usr/bin/xdotool";
const std::string kXwininfo = "/usr/bin/xwininfo";
const std::string kImport = "/usr/bin/import";

struct Geometry {
  int left = 0, top = 0, width = 0, height = 0;
  bool operator==(const Geometry&) const = default;
};

std::ostream& operator<<(std::ostream& os, const Geometry& g) {
  return os << g.width << "x" << g.height << "+" << g.left << "+" << g.top;
}

using Histogram = std::map<std::uint32_t, long>;

class PixPeekWindow : public testing::Test {
 protected:
  void SetUp() override {
    if (!display_.ok()) GTEST_SKIP() << display_.problem();
  }

  // Starts the viewer in the scratch directory with these arguments.
  void start(const std::vector<std::string>& args) {
    std::vector<std::string> full{"-c", "cd \"$0\" && exec \"$@\"", dir_.path(), kExe};
    full.insert(full.end(), args.begin(), args.end());
    std::vector<std::string> env{display_.env(), "GDK_BACKEND=x11", "GDK_SCALE=1",
                                 "NO_AT_BRIDGE=1", "GSETTINGS_BACKEND=memory"};
#ifdef TREVIK_SANITIZED
    // GTK keeps caches alive to the end of the process; only the viewer's
    // own code is checked for leaks, by its unit tests.
    env.push_back("ASAN_OPTIONS=detect_leaks=0");
#endif
    viewer_.reset();  // a viewer still running from before ends first
    viewer_.emplace("/bin/sh", full, env);
  }

  // The visible windows whose title is exactly `title`.
  std::vector<std::string> windows(const std::string& title) {
    std::istringstream ids(display_.client(kXdotool, {"search", "--onlyvisible", "--name", "^PixPeek: "}));
    std::vector<std::string> found;
    for (std::string id; std::getline(ids, id);)
      if (display_.client(kXdotool, {"getwindowname", id}) == title + "\n") found.push_back(id);
    return found;
  }

  std::string wait_for_window(const std::string& title) {
    std::string id;
    xtest::wait_until([&] {
      auto found = windows(title);
      if (!found.empty()) id = found.front();
      return !id.empty();
    });
    return id;
  }

  Geometry geometry(const std::string& id) {
    std::istringstream info(display_.client(kXwininfo, {"-id", id}));
    Geometry g;
    for (std::string line; std::getline(info, line);) {
      auto value = [&](const char* label, int& field) {
        if (auto at = line.find(label); at != std::string::npos)
          field = std::stoi(line.substr(at + std::string(label).size()));
      };
      value("Absolute upper-left X:", g.left);
      value("Absolute upper-left Y:", g.top);
      value("Width:", g.width);
      value("Height:", g.height);
    }
    return g;
  }

  bool wait_for_geometry(const std::string& id, const Geometry& want) {
    return xtest::wait_until([&] { return geometry(id) == want; });
  }

  // The window's pixels as 0xRRGGBB, row by row.
  std::vector<std::uint32_t> capture(const std::string& id) {
    std::string rgb = display_.client(kImport, {"-window", id, "-depth", "8", "rgb:-"});
    std::vector<std::uint32_t> pixels(rgb.size() / 3);
    for (std::size_t i = 0; i < pixels.size(); ++i)
      pixels[i] = std::uint32_t{static_cast<unsigned char>(rgb[3 * i])} << 16 |
                  std::uint32_t{static_cast<unsigned char>(rgb[3 * i + 1])} << 8 |
                  static_cast<unsigned char>(rgb[3 * i + 2]);
    return pixels;
  }

  // Presses `key` in the window until `done` holds (a key sent before the
  // window takes input is lost, so it is sent again).
  bool press_until(const std::string& id, const std::string& key,
                   const std::function<bool()>& done) {
    for (int attempt = 0; attempt < 10; ++attempt) {
      display_.client(kXdotool, {"windowfocus", id});
      display_.client(kXdotool, {"key", key});
      if (xtest::wait_until(done, 1000)) return true;
    }
    return false;
  }

  void right_click(const std::string& id) {
    display_.client(kXdotool, {"mousemove", "--window", id, "20", "20", "click", "3"});
  }

  xtest::VirtualDisplay display_;
  testkit::ScratchDir dir_;
  std::optional<xtest::Child> viewer_;
};

Histogram histogram(const std::vector<std::uint32_t>& pixels) {
  Histogram counts;
  for (std::uint32_t p : pixels) ++counts[p];
  return counts;
}

TEST_F(PixPeekWindow, ShowsTheScreenExactlyAndTogglesTheScale) {
  dir_.write("my cells.scr", pixpeek::cells_screen());
  start({"my", "cells.scr"});  // unquoted: the rest of the line is one path

  std::string id = wait_for_window("PixPeek: my cells.scr");
  ASSERT_FALSE(id.empty());
  ASSERT_TRUE(xtest::wait_until([&] {
    Geometry g = geometry(id);
    return g.width == 256 && g.height == 192;
  })) << geometry(id);

  // Each colour's pixel count over the whole window, worked out from
  // cells_screen(): 1 bright white, 63 + 1 black, 63 blue, 1 red, the rest
  // white paper (195).
  const Histogram single = {{0xFFFFFF, 1}, {0x000000, 64}, {0x0000C3, 63}, {0xC30000, 1},
                            {0xC3C3C3, 256 * 192 - 129}};
  Histogram double_size;
  for (auto [colour, count] : single) double_size[colour] = 4 * count;
  std::vector<std::uint32_t> pixels;
  // The first paint may come a moment after the window maps.
  EXPECT_TRUE(xtest::wait_until([&] { return histogram(pixels = capture(id)) == single; }));
  ASSERT_EQ(pixels.size(), 256u * 192u);
  const std::pair<int, std::uint32_t> spots[] = {{0, 0xFFFFFF},     {1, 0x000000},
                                                 {8, 0x0000C3},     {15, 0xC30000},
                                                 {16, 0xC3C3C3},    {191 * 256 + 255, 0x000000},
                                                 {256 * 7 + 7, 0x000000}};
  for (auto [at, rgb] : spots) EXPECT_EQ(pixels[at], rgb) << at;

  display_.client(kXdotool, {"windowmove", id, "100", "80"});
  ASSERT_TRUE(wait_for_geometry(id, {100, 80, 256, 192})) << geometry(id);
  right_click(id);
  EXPECT_TRUE(wait_for_geometry(id, {100, 80, 512, 384})) << geometry(id);
  EXPECT_TRUE(xtest::wait_until([&] { return histogram(pixels = capture(id)) == double_size; }));
  ASSERT_EQ(pixels.size(), 512u * 384u);
  for (auto [at, rgb] : spots) {
    // Pixel (x, y) is the block of 2 x 2 at (2x, 2y).
    std::size_t x = static_cast<std::size_t>(at % 256) * 2, y = static_cast<std::size_t>(at / 256) * 2;
    for (std::size_t corner : {y * 512 + x, y * 512 + x + 1, (y + 1) * 512 + x, (y + 1) * 512 + x + 1})
      EXPECT_EQ(pixels[corner], rgb) << at;
  }
  right_click(id);
  EXPECT_TRUE(wait_for_geometry(id, {100, 80, 256, 192})) << geometry(id);
  EXPECT_TRUE(xtest::wait_until([&] { return histogram(capture(id)) == single; }));

  // Off the screen to the left: the next click brings the left edge back.
  display_.client(kXdotool, {"windowmove", id, "-40", "30"});
  ASSERT_TRUE(wait_for_geometry(id, {-40, 30, 256, 192})) << geometry(id);
  right_click(id);
  EXPECT_TRUE(wait_for_geometry(id, {0, 30, 512, 384})) << geometry(id);
}

TEST_F(PixPeekWindow, MissingFileAsksRetryOrCancel) {
  start({"late.scr"});
  std::string box = wait_for_window("PixPeek: FILE ERROR");
  ASSERT_FALSE(box.empty());
  EXPECT_TRUE(windows("PixPeek: ERROR").empty()) << "the viewer window shows too early";
  EXPECT_TRUE(press_until(box, "Escape", [&] { return viewer_->wait_exit(0) >= 0; }));
  EXPECT_EQ(viewer_->wait_exit(10000), 1);

  // Retry after the file has appeared shows it.
  start({"late.scr"});
  box = wait_for_window("PixPeek: FILE ERROR");
  ASSERT_FALSE(box.empty());
  dir_.write("late.scr", "");
  EXPECT_TRUE(press_until(box, "Return", [&] { return !windows("PixPeek: late.scr").empty(); }));
}

TEST_F(PixPeekWindow, NoArgumentAsksForAFileAndCancelEndsWithOne) {
  start({});
  std::string dialog = wait_for_window("PixPeek: Select file");
  ASSERT_FALSE(dialog.empty());
  EXPECT_TRUE(windows("PixPeek: ERROR").empty()) << "the viewer window shows too early";
  EXPECT_TRUE(press_until(dialog, "Escape", [&] { return viewer_->wait_exit(0) >= 0; }));
  EXPECT_EQ(viewer_->wait_exit(10000), 1);
}

TEST(PixPeekExe, NoDisplayEndsWithOne) {
  testkit::ScratchDir dir;
  testkit::RunOptions options;
  options.env = {"DISPLAY=", "WAYLAND_DISPLAY=", "GDK_BACKEND=x11"};
  auto r = dir.run(kExe, {"a.scr"}, options);
  EXPECT_EQ(r.out, "");
  EXPECT_EQ(r.err, "PixPeek: cannot open the display\r\n");
  EXPECT_EQ(r.status, 1);
}

}  // namespace
