// PixPeek in a real window on a private virtual X server, driven and
// inspected with xdotool, xwininfo and ImageMagick's import.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <filesystem>
#include <functional>
#include <map>
#include <optional>
#include <sstream>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "testkit/virtual_display.h"
#include "pixpeek/test_screens.h"
#include "testkit/testkit.h"

namespace {

const std::string kExe = PIXPEEK_EXE;
const std::string kXdotool = "/usr/bin/xdotool";
const std::string kXwininfo = "/usr/bin/xwininfo";
const std::string kImport = "/usr/bin/import";

// How long a window or dialog may take to come up: the viewer starts GTK,
// under the sanitizers, on a small machine that other tests share.
constexpr int kStartMs = 40000;

struct Geometry {
  int left = 0, top = 0, width = 0, height = 0;
  bool operator==(const Geometry&) const = default;
};

std::ostream& operator<<(std::ostream& os, const Geometry& g) {
  return os << g.width << "x" << g.height << "+" << g.left << "+" << g.top;
}

using Histogram = std::map<std::uint32_t, long>;

// The red, green and blue of a 0xRRGGBB pixel.
std::array<int, 3> channels(std::uint32_t p) {
  return {static_cast<int>(p >> 16), static_cast<int>(p >> 8 & 0xFF), static_cast<int>(p & 0xFF)};
}

// A window's pixels as 0xRRGGBB, row by row.
struct Image {
  int width = 0;
  int height = 0;
  std::vector<std::uint32_t> pixels;
};

class PixPeekWindow : public testing::Test {
 protected:
  explicit PixPeekWindow(const std::string& screen = "1024x768x24") : display_(screen) {}

  void SetUp() override {
    if (!display_.ok()) GTEST_SKIP() << display_.problem();
  }

  void TearDown() override { finish_viewer(); }

  // Ends the viewer if it still runs. Whatever path it took, the toolkit
  // had nothing to say on stderr: no settings store it failed to reach, no
  // warning or assertion of its own.
  void finish_viewer() {
    if (!viewer_) return;
    viewer_.reset();
    EXPECT_EQ(testkit::read_file(home_.file("stderr.txt")), "");
  }

  // Starts the viewer in the scratch directory with these arguments, its
  // stderr going to a file. It runs with a home of its own and no session
  // bus, so the desktop's settings store cannot be reached, and nothing
  // outside says where the toolkit keeps its settings.
  void start(const std::vector<std::string>& args, const std::vector<std::string>& more_env = {}) {
    finish_viewer();  // a viewer still running from before ends first
    std::vector<std::string> full{
        "-c", "unset GSETTINGS_BACKEND; cd \"$0\" && err=\"$1\" && shift && exec \"$@\" 2>\"$err\"",
        dir_.path(), home_.file("stderr.txt"), kExe};
    full.insert(full.end(), args.begin(), args.end());
    std::vector<std::string> env{display_.env(),
                                 "GDK_BACKEND=x11",
                                 "GDK_SCALE=1",
                                 "NO_AT_BRIDGE=1",
                                 "HOME=" + home_.path(),
                                 "XDG_DATA_HOME=" + home_.file(".local/share"),
                                 "XDG_CONFIG_HOME=" + home_.file(".config"),
                                 "XDG_CACHE_HOME=" + home_.file(".cache"),
                                 "DBUS_SESSION_BUS_ADDRESS=unix:path=" + home_.file("no-bus")};
    // GTK keeps caches alive to the end of the process; only the viewer's
    // own code is checked for leaks, by its unit tests.
    if (testkit::sanitized(kExe)) env.push_back("ASAN_OPTIONS=detect_leaks=0");
    env.insert(env.end(), more_env.begin(), more_env.end());
    viewer_.emplace("/bin/sh", full, env);
  }

  // The visible windows whose title is exactly `title`.
  std::vector<std::string> windows(const std::string& title) {
    std::istringstream ids(
        display_.client(kXdotool, {"search", "--onlyvisible", "--name", "^PixPeek: "}));
    std::vector<std::string> found;
    for (std::string id; std::getline(ids, id);)
      if (display_.client(kXdotool, {"getwindowname", id}) == title + "\n") found.push_back(id);
    return found;
  }

  std::string wait_for_window(const std::string& title) {
    std::string id;
    auto found = [&] {
      auto ids = windows(title);
      if (!ids.empty()) id = ids.front();
      return !id.empty();
    };
    xtest::wait_until(found, kStartMs);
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

  Image capture(const std::string& id) {
    std::string ppm = display_.client(kImport, {"-window", id, "-depth", "8", "ppm:-"});
    std::istringstream in(ppm);
    std::string magic;
    int max = 0;
    Image image;
    in >> magic >> image.width >> image.height >> max;
    in.get();
    auto at = static_cast<std::size_t>(in.tellg());
    if (magic != "P6" || max != 255 || !in) return {};
    std::size_t count =
        static_cast<std::size_t>(image.width) * static_cast<std::size_t>(image.height);
    if (ppm.size() < at + 3 * count) return {};
    const auto* rgb = reinterpret_cast<const unsigned char*>(ppm.data() + at);
    image.pixels.resize(count);
    for (std::size_t i = 0; i < count; ++i)
      image.pixels[i] =
          std::uint32_t{rgb[3 * i]} << 16 | std::uint32_t{rgb[3 * i + 1]} << 8 | rgb[3 * i + 2];
    return image;
  }

  // Presses `key` in the window until `done` holds (a key sent before the
  // window takes input is lost, so it is sent again).
  bool press_until(const std::string& id, const std::string& key,
                   const std::function<bool()>& done) {
    for (int attempt = 0; attempt < kStartMs / 1000; ++attempt) {
      display_.client(kXdotool, {"windowfocus", id});
      display_.client(kXdotool, {"key", key});
      if (xtest::wait_until(done, 1000)) return true;
    }
    return false;
  }

  // Chooses the row selected in the dialog's file list with a double
  // click until `done` holds (two clicks that a busy machine sends too far
  // apart select the row again and are repeated).
  bool double_click_selected(const std::string& dialog, const std::function<bool()>& done) {
    for (int attempt = 0; attempt < 5; ++attempt) {
      std::optional<std::pair<int, int>> row;
      if (!xtest::wait_until([&] { return (row = selected_row(capture(dialog))).has_value(); },
                             kStartMs))
        return done();  // the dialog has gone
      display_.client(
          kXdotool, {"mousemove", "--window", dialog, std::to_string(row->first),
                     std::to_string(row->second), "click", "--repeat", "2", "--delay", "80", "1"});
      if (xtest::wait_until(done, kStartMs)) return true;
    }
    return false;
  }

  // Whether the dialog came to show its folder with a file selected, as it
  // does once it is ready to take keys.
  bool wait_for_list(const std::string& dialog) {
    return xtest::wait_until([&] { return selected_row(capture(dialog)).has_value(); }, kStartMs);
  }

  // Sends xdotool key or type steps to the dialog.
  void send_keys(const std::string& dialog, const std::vector<std::vector<std::string>>& steps) {
    display_.client(kXdotool, {"windowfocus", "--sync", dialog});
    for (std::vector<std::string> step : steps) {
      step.insert(step.begin() + 1, {"--delay", "30"});
      display_.client(kXdotool, step);
    }
  }

  void right_click(const std::string& id) {
    display_.client(kXdotool, {"mousemove", "--window", id, "20", "20", "click", "3"});
  }

  // A point inside the file list's selected row, towards its left end and
  // halfway down: the first band of pixel rows mostly in the theme's
  // selection blue.
  static std::optional<std::pair<int, int>> selected_row(const Image& image) {
    int top = -1;
    int bottom = -1;
    int left = 0;
    for (int y = 0; y < image.height; ++y) {
      int count = 0;
      int first = -1;
      for (int x = 0; x < image.width; ++x) {
        auto [r, g, b] = channels(image.pixels[static_cast<std::size_t>(y * image.width + x)]);
        if (b >= 180 && r <= 110 && g >= 100 && g <= 170 && count++ == 0) first = x;
      }
      if (count < 300) {
        if (top >= 0) break;
        continue;
      }
      if (top < 0) {
        top = y;
        left = first;
      }
      bottom = y;
    }
    if (top < 0) return std::nullopt;
    return std::pair{left + 60, (top + bottom) / 2};
  }

  xtest::VirtualDisplay display_;
  testkit::ScratchDir dir_;
  testkit::ScratchDir home_;  // the viewer's home, and its stderr
  std::optional<xtest::Child> viewer_;
};

Histogram histogram(const std::vector<std::uint32_t>& pixels) {
  Histogram counts;
  for (std::uint32_t p : pixels) ++counts[p];
  return counts;
}

// Pixels of the warning icon's orange: strong red, some green, little
// blue. Neither the greys and text of a box nor the theme's blue come near.
long warning_orange(const Image& image) {
  return std::count_if(image.pixels.begin(), image.pixels.end(), [](std::uint32_t p) {
    auto [r, g, b] = channels(p);
    return r >= 180 && g >= 60 && g <= 220 && b <= 120 && r - b >= 100;
  });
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
  const Histogram single = {
      {0xFFFFFF, 1}, {0x000000, 64}, {0x0000C3, 63}, {0xC30000, 1}, {0xC3C3C3, 256 * 192 - 129}};
  Histogram double_size;
  for (auto [colour, count] : single) double_size[colour] = 4 * count;
  std::vector<std::uint32_t> pixels;
  // The first paint may come a moment after the window maps.
  EXPECT_TRUE(xtest::wait_until([&] { return histogram(pixels = capture(id).pixels) == single; }));
  ASSERT_EQ(pixels.size(), 256u * 192u);
  const std::pair<int, std::uint32_t> spots[] = {
      {0, 0xFFFFFF},          {1, 0x000000},  {8, 0x0000C3},
      {15, 0xC30000},         {16, 0xC3C3C3}, {191 * 256 + 255, 0x000000},
      {256 * 7 + 7, 0x000000}};
  for (auto [at, rgb] : spots) EXPECT_EQ(pixels[at], rgb) << at;

  display_.client(kXdotool, {"windowmove", id, "100", "80"});
  ASSERT_TRUE(wait_for_geometry(id, {100, 80, 256, 192})) << geometry(id);
  right_click(id);
  EXPECT_TRUE(wait_for_geometry(id, {100, 80, 512, 384})) << geometry(id);
  EXPECT_TRUE(
      xtest::wait_until([&] { return histogram(pixels = capture(id).pixels) == double_size; }));
  ASSERT_EQ(pixels.size(), 512u * 384u);
  for (auto [at, rgb] : spots) {
    // Pixel (x, y) is the block of 2 x 2 at (2x, 2y).
    std::size_t x = static_cast<std::size_t>(at % 256) * 2,
                y = static_cast<std::size_t>(at / 256) * 2;
    for (std::size_t corner :
         {y * 512 + x, y * 512 + x + 1, (y + 1) * 512 + x, (y + 1) * 512 + x + 1})
      EXPECT_EQ(pixels[corner], rgb) << at;
  }
  right_click(id);
  EXPECT_TRUE(wait_for_geometry(id, {100, 80, 256, 192})) << geometry(id);
  EXPECT_TRUE(xtest::wait_until([&] { return histogram(capture(id).pixels) == single; }));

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
  // The theme's warning icon: about 870 pixels of its orange at 48 x 48.
  long orange = 0;
  EXPECT_TRUE(xtest::wait_until([&] { return (orange = warning_orange(capture(box))) >= 400; }))
      << orange;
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

// A recently-used list with an entry of another program, in the user's
// data folder under `home`; its bytes.
std::string write_recent_list(const testkit::ScratchDir& home) {
  home.write("elsewhere.scr", pixpeek::cells_screen());
  std::filesystem::create_directories(home.file(".local/share"));
  const std::string recent =
      "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
      "<xbel version=\"1.0\"\n"
      "      xmlns:bookmark=\"http://www.freedesktop.org/standards/desktop-bookmarks\"\n"
      "      xmlns:mime=\"http://www.freedesktop.org/standards/shared-mime-info\"\n>\n"
      "  <bookmark href=\"file://" +
      home.file("elsewhere.scr") +
      "\" added=\"2026-01-01T00:00:00Z\""
      " modified=\"2026-01-01T00:00:00Z\" visited=\"2026-01-01T00:00:00Z\">\n"
      "    <info>\n      <metadata owner=\"http://freedesktop.org\">\n"
      "        <mime:mime-type type=\"application/octet-stream\"/>\n"
      "        <bookmark:applications>\n"
      "          <bookmark:application name=\"other\" exec=\"&apos;other %u&apos;\""
      " modified=\"2026-01-01T00:00:00Z\" count=\"1\"/>\n"
      "        </bookmark:applications>\n      </metadata>\n    </info>\n  </bookmark>\n</xbel>";
  home.write(".local/share/recently-used.xbel", recent);
  return recent;
}

// The dialog lists the current folder, whatever the recently used files
// are, and choosing a file there leaves that list as it was, while the
// viewer runs and after its window is closed.
TEST_F(PixPeekWindow, DialogListsTheCurrentFolderAndRecordsNothing) {
  dir_.write("here.scr", pixpeek::cells_screen());
  const std::string recent = write_recent_list(home_);

  start({});
  std::string dialog = wait_for_window("PixPeek: Select file");
  ASSERT_FALSE(dialog.empty());
  // Alt+R is the chooser's key for the list of recently used files.
  ASSERT_TRUE(wait_for_list(dialog));
  send_keys(dialog, {{"key", "alt+r"}});
  EXPECT_TRUE(double_click_selected(dialog, [&] { return !windows("PixPeek: here.scr").empty(); }));
  EXPECT_TRUE(windows("PixPeek: elsewhere.scr").empty());
  // The toolkit would write the list a moment after the choice.
  EXPECT_FALSE(xtest::wait_until(
      [&] { return home_.read(".local/share/recently-used.xbel") != recent; }, 3000));
  EXPECT_EQ(home_.read(".local/share/recently-used.xbel"), recent);

  // The toolkit would write it again, empty, when the loop ends.
  std::vector<std::string> shown = windows("PixPeek: here.scr");
  ASSERT_FALSE(shown.empty());
  EXPECT_TRUE(display_.close_window(shown.front()));
  EXPECT_EQ(viewer_->wait_exit(kStartMs), 0);
  EXPECT_EQ(home_.read(".local/share/recently-used.xbel"), recent);
}

// Every other way through the dialog, and a file named on the command
// line, then a normal close: the list's bytes are as they were.
TEST_F(PixPeekWindow, NoWayThroughTheDialogWritesTheRecentList) {
  dir_.write("here.scr", pixpeek::cells_screen());
  struct Way {
    const char* name;
    std::vector<std::string> args;
    std::vector<std::vector<std::string>> keys;  // in the dialog, once it lists the folder
    int status;
  };
  const Way ways[] = {
      {"Open button", {}, {{"key", "alt+o"}}, 0},
      {"typed name", {}, {{"key", "ctrl+l"}, {"type", "here.scr"}, {"key", "Return"}}, 0},
      {"cancel", {}, {{"key", "Escape"}}, 1},
      {"command line", {"here.scr"}, {}, 0},
  };
  for (const Way& way : ways) {
    SCOPED_TRACE(way.name);
    const std::string recent = write_recent_list(home_);
    start(way.args);
    if (way.args.empty()) {
      std::string dialog = wait_for_window("PixPeek: Select file");
      ASSERT_FALSE(dialog.empty());
      ASSERT_TRUE(wait_for_list(dialog));
      send_keys(dialog, way.keys);
    }
    if (way.status == 0) {
      std::string id = wait_for_window("PixPeek: here.scr");
      ASSERT_FALSE(id.empty());
      EXPECT_TRUE(display_.close_window(id));
    }
    EXPECT_EQ(viewer_->wait_exit(kStartMs), way.status);
    EXPECT_EQ(home_.read(".local/share/recently-used.xbel"), recent);
    finish_viewer();
  }
}

// Typed names: a missing file keeps the dialog open, a folder is gone
// into, and an existing file there is shown. The names are relative to the
// folder shown, so that no completion of a longer path pops up over the
// entry.
TEST_F(PixPeekWindow, DialogTakesOnlyAnExistingFile) {
  dir_.write("here.scr", pixpeek::cells_screen());
  std::filesystem::create_directory(dir_.file("sub"));
  dir_.write("sub/inner.scr", pixpeek::cells_screen());
  start({});
  std::string dialog = wait_for_window("PixPeek: Select file");
  ASSERT_FALSE(dialog.empty());
  ASSERT_TRUE(wait_for_list(dialog));
  // A missing name shows why the dialog stays open: a note with the
  // warning icon, which nothing else in the dialog has.
  EXPECT_LT(warning_orange(capture(dialog)), 20);
  send_keys(dialog, {{"key", "ctrl+l"}, {"type", "nope.scr"}, {"key", "Return"}});
  long orange = 0;
  EXPECT_TRUE(xtest::wait_until([&] { return (orange = warning_orange(capture(dialog))) >= 100; }))
      << orange;
  send_keys(dialog, {{"key", "ctrl+a"},
                     {"type", "sub"},
                     {"key", "Return"},
                     {"key", "ctrl+l"},
                     {"type", "inner.scr"}});
  EXPECT_TRUE(
      press_until(dialog, "Return", [&] { return !windows("PixPeek: inner.scr").empty(); }));
  EXPECT_TRUE(windows("PixPeek: FILE ERROR").empty());
  EXPECT_TRUE(windows("PixPeek: sub").empty());
}

// A FIFO whose writer sent a whole screen and more and then keeps it
// open: the viewer reads the screen and shows it without waiting for the
// writer to finish.
TEST_F(PixPeekWindow, ShowsAScreenFromAPipeThatStaysOpen) {
  ASSERT_EQ(::mkfifo(dir_.file("held.scr").c_str(), 0600), 0);
  // Open for reading and writing, so opening waits for nobody.
  const int writer = ::open(dir_.file("held.scr").c_str(), O_RDWR | O_NONBLOCK | O_CLOEXEC);
  ASSERT_GE(writer, 0);
  // The whole 6912 bytes: the cells' screen with the rest of its cells
  // spelt out as the pre-fill would have them (black ink on white paper).
  const std::string screen = pixpeek::cells_screen() + std::string(6912 - 6146, '\x38');
  const std::string sent = screen + "more";
  ASSERT_EQ(::write(writer, sent.data(), sent.size()), static_cast<ssize_t>(sent.size()));
  start({"held.scr"});
  std::string id = wait_for_window("PixPeek: held.scr");
  EXPECT_FALSE(id.empty());
  if (!id.empty()) {
    const Histogram single = {
        {0xFFFFFF, 1}, {0x000000, 64}, {0x0000C3, 63}, {0xC30000, 1}, {0xC3C3C3, 256 * 192 - 129}};
    EXPECT_TRUE(xtest::wait_until([&] { return histogram(capture(id).pixels) == single; }));
  }
  char rest[16];
  EXPECT_EQ(::read(writer, rest, sizeof rest), 4) << "the bytes after the screen stay unread";
  ::close(writer);
}

// A locale the C library does not have falls back quietly: the window
// comes up and stderr stays empty (checked when the viewer ends).
TEST_F(PixPeekWindow, MissingLocaleFallsBackQuietly) {
  dir_.write("a.scr", pixpeek::cells_screen());
  start({"a.scr"}, {"LANG=de_DE.UTF-8", "LC_ALL=", "LC_MESSAGES=", "LC_CTYPE=", "LANGUAGE="});
  EXPECT_FALSE(wait_for_window("PixPeek: a.scr").empty());
}

// On a display with a colour map (8 bits per pixel) the 16 colours cannot
// be shown as they are: the palette warning comes first; OK goes on to the
// window, Cancel ends with 1 before any window shows.
class PixPeekOn8BitDisplay : public PixPeekWindow {
 protected:
  PixPeekOn8BitDisplay() : PixPeekWindow("1024x768x8") {}
};

TEST_F(PixPeekOn8BitDisplay, PaletteWarningOkGoesOnCancelEnds) {
  dir_.write("a.scr", pixpeek::cells_screen());
  start({"a.scr"});
  std::string box = wait_for_window("PixPeek: PALETTE WARNING");
  ASSERT_FALSE(box.empty());
  EXPECT_TRUE(windows("PixPeek: a.scr").empty()) << "the window shows before the answer";
  EXPECT_TRUE(press_until(box, "Return", [&] { return !windows("PixPeek: a.scr").empty(); }));

  start({"a.scr"});
  box = wait_for_window("PixPeek: PALETTE WARNING");
  ASSERT_FALSE(box.empty());
  EXPECT_TRUE(press_until(box, "Escape", [&] { return viewer_->wait_exit(0) >= 0; }));
  EXPECT_EQ(viewer_->wait_exit(10000), 1);
  EXPECT_TRUE(windows("PixPeek: a.scr").empty());
}

// Without a window manager, on a screen of 800 x 600: the dialog and a box
// with a path of some 6,000 characters stay on the screen, whatever size
// they would like, so their buttons can be reached.
class PixPeekOnSmallScreen : public PixPeekWindow {
 protected:
  PixPeekOnSmallScreen() : PixPeekWindow("800x600x24") {}

  static bool on_screen(const Geometry& g) {
    return g.width > 0 && g.height > 0 && g.left >= 0 && g.top >= 0 && g.left + g.width <= 800 &&
           g.top + g.height <= 600;
  }
};

TEST_F(PixPeekOnSmallScreen, DialogAndBoxesFitTheScreen) {
  start({});
  std::string dialog = wait_for_window("PixPeek: Select file");
  ASSERT_FALSE(dialog.empty());
  EXPECT_TRUE(xtest::wait_until([&] { return on_screen(geometry(dialog)); })) << geometry(dialog);
  EXPECT_TRUE(press_until(dialog, "Escape", [&] { return viewer_->wait_exit(0) >= 0; }));
  EXPECT_EQ(viewer_->wait_exit(10000), 1);

  std::string path;
  for (int i = 0; i < 60; ++i) path += std::string(99, 'd') + "/";
  path += "x.scr";
  start({path});
  std::string box = wait_for_window("PixPeek: FILE ERROR");
  ASSERT_FALSE(box.empty());
  EXPECT_TRUE(xtest::wait_until([&] { return on_screen(geometry(box)); })) << geometry(box);
  EXPECT_TRUE(press_until(box, "Escape", [&] { return viewer_->wait_exit(0) >= 0; }));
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
