#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdint>
#include <string>
#include <vector>

#include "testkit/testkit.h"

namespace {

const std::string kExe = RASTOR_EXE;
const std::string kBanner = "\r\nTrevik soft: RASTOR 1.00\r\n";
// The real ImageMagick; /usr/local/bin may hold something else of that name.
const std::string kConvert = "/usr/bin/convert";

std::string summary(unsigned n) { return "\r\nConverted files: " + std::to_string(n) + "\r\n"; }

std::uint32_t le32(const std::string& b, std::size_t at) {
  auto u = [&](std::size_t i) { return std::uint32_t(static_cast<unsigned char>(b[at + i])); };
  return u(0) | u(1) << 8 | u(2) << 16 | u(3) << 24;
}

// A screen whose bitmap bytes and attributes all differ from cell to cell,
// with bright and flash bits among them.
std::string mixed_screen() {
  std::string s(6912, '\0');
  for (std::size_t i = 0; i < 6144; ++i) s[i] = static_cast<char>(i * 37 + i / 32);
  for (std::size_t i = 0; i < 768; ++i) s[6144 + i] = static_cast<char>(i * 29 + 5);
  return s;
}

TEST(RastorExe, NoArgumentsPrintsUsage) {
  testkit::ScratchDir dir;
  auto r = dir.run(kExe, {});
  EXPECT_EQ(r.out,
            kBanner + testkit::crlf(
                          "Usage: RASTOR [options] file1 [options] [file2 ...]\n"
                          "  Options for inverse:\n"
                          "    -n ... normal\n"
                          "    -i ... inverse\n"
                          "  Options for colours:\n"
                          "    -c ... colours\n"
                          "    -g ... grayscale\n"
                          "    -m ... monochrom\n"
                          "  Special option for border:\n"
                          "    -X ... X=0..7 border color\n"
                          "  You can use wildcards '*' and '?' in filenames.\n"
                          "Converts ZX Spectrum screens to 256x192 windows bitmaps,\n"
                          "or generate 320x240 windows bitmaps if switch -0..-7 present.\n"
                          "Options -c, -g generates 16 colors, -m generates monochrom bitmap.\n"));
  EXPECT_EQ(r.err, "");
  EXPECT_EQ(r.status, 1);

  auto options_only = dir.run(kExe, {"-m"});
  EXPECT_EQ(options_only.out, kBanner + summary(0));
  EXPECT_EQ(options_only.status, 0);
}

TEST(RastorExe, SettingsHoldFromWhereTheyStand) {
  testkit::ScratchDir dir;
  for (const char* name : {"a.scr", "b.scr", "c.scr", "d.scr"}) dir.write(name, "");
  auto r = dir.run(kExe, {"a.scr", "-g", "b.scr", "-3", "c.scr", "-i", "-c", "d.scr"});
  EXPECT_EQ(r.out, kBanner +
                       testkit::crlf("a.scr => a.bmp ... ok.\n"
                                     "b.scr => b.bmp ... ok.\n"
                                     "c.scr => c.bmp ... ok.\n"
                                     "d.scr => d.bmp ... ok.\n") +
                       summary(4));
  EXPECT_EQ(r.err, "");
  EXPECT_EQ(r.status, 0);

  struct Want {
    const char* name;
    std::size_t size;
    std::uint32_t width;
    unsigned char grey1;
    unsigned char corner, centre;
  };
  const Want wants[] = {
      {"a.bmp", 24694, 256, 0, 0x77, 0x77},   // colour: entry 1 is blue (195, 0, 0, 0)
      {"b.bmp", 24694, 256, 28, 0x77, 0x77},  // grayscale
      {"c.bmp", 38518, 320, 28, 0x33, 0x77},  // grayscale, border 3
      {"d.bmp", 38518, 320, 0, 0x33, 0x00},   // colour, border 3, inverse
  };
  for (const Want& w : wants) {
    std::string bmp = dir.read(w.name);
    ASSERT_EQ(bmp.size(), w.size) << w.name;
    EXPECT_EQ(le32(bmp, 18), w.width) << w.name;
    EXPECT_EQ(static_cast<unsigned char>(bmp[59]), w.grey1) << w.name;  // green of entry 1
    EXPECT_EQ(static_cast<unsigned char>(bmp[118]), w.corner) << w.name;
    EXPECT_EQ(static_cast<unsigned char>(bmp[118 + 120 * (w.width / 2) + w.width / 4]), w.centre)
        << w.name;
  }
}

TEST(RastorExe, UpperCaseOptionsAndFileNamesThatLookLikeOptions) {
  testkit::ScratchDir dir;
  dir.write("-8", std::string(6144, '\xFF'));
  auto r = dir.run(kExe, {"-M", "-I", "-8", "-x"});
  EXPECT_EQ(r.out, kBanner + testkit::crlf("-8 => -8.bmp ... ok.\n-x") + summary(1));
  EXPECT_EQ(r.err, testkit::crlf("No such file or directory\n"));
  EXPECT_EQ(r.status, 1);
  std::string bmp = dir.read("-8.bmp");
  ASSERT_EQ(bmp.size(), 6206u);
  EXPECT_EQ(bmp.substr(54, 8), std::string("\xFF\xFF\xFF\0\0\0\0\0", 8));  // inverse palette
  EXPECT_EQ(bmp.substr(62), std::string(6144, '\xFF'));
}

TEST(RastorExe, FailedFilesAreReportedNotCountedAndTheRunGoesOn) {
  testkit::ScratchDir dir;
  const std::string screen = mixed_screen();
  for (const char* name : {"a.scr", "b.scr", "full.scr", "d.scr"}) dir.write(name, screen);
  ASSERT_EQ(::mkdir(dir.file("d.bmp").c_str(), 0755), 0);  // cannot be created as a file
  ASSERT_EQ(::symlink("/dev/full", dir.file("full.bmp").c_str()), 0);
  const std::string long_name(2044, 'n');

  auto r = dir.run(kExe, {"a.scr", "missing.scr", long_name, "d.scr", "full.scr", "b.scr"});
  EXPECT_EQ(r.out, kBanner +
                       testkit::crlf("a.scr => a.bmp ... ok.\n"
                                     "missing.scr" +
                                     long_name +
                                     "d.scr => d.bmp"
                                     "full.scr => full.bmp: write error\n\n"
                                     "b.scr => b.bmp ... ok.\n") +
                       summary(2));
  EXPECT_EQ(r.err, testkit::crlf("No such file or directory\n"
                                 "File name too long\n"
                                 "Is a directory\n"
                                 "full.bmp: No space left on device\n"));
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(dir.read("a.bmp"), dir.read("b.bmp"));
  EXPECT_EQ(dir.read("a.bmp").size(), 24694u);
}

TEST(RastorExe, LongestNameIsStillConverted) {
  testkit::ScratchDir dir;
  // 2043 characters in all, made of folders so no single part is too long.
  std::string name;
  while (name.size() + 100 < 2043 - 4) {
    name += std::string(99, 'd') + "/";
    ASSERT_EQ(::mkdir(dir.file(name).c_str(), 0755), 0);
  }
  name += std::string(2043 - 4 - name.size(), 'f') + ".scr";
  ASSERT_EQ(name.size(), 2043u);
  dir.write(name, "");
  std::string stem = name.substr(0, name.size() - 4);
  auto r = dir.run(kExe, {"-m", name});
  EXPECT_EQ(r.out, kBanner + testkit::crlf(name + " => " + stem + ".bmp ... ok.\n") + summary(1));
  EXPECT_EQ(dir.read(stem + ".bmp").size(), 6206u);
}

TEST(RastorExe, QuotedPatternsAreExpandedAndAnInputCanBeItsOwnOutput) {
  testkit::ScratchDir dir;
  dir.write("one.scr", "");
  dir.write("two.scr", "");
  dir.write("x.bmp", std::string(6144, '\xFF'));  // read as a screen, then replaced
  auto r = dir.run(kExe, {"-m", "*.scr", "x.bmp", "none*.scr"});
  EXPECT_EQ(r.out, kBanner +
                       testkit::crlf("one.scr => one.bmp ... ok.\n"
                                     "two.scr => two.bmp ... ok.\n"
                                     "x.bmp => x.bmp ... ok.\n"
                                     "none*.scr") +
                       summary(3));
  EXPECT_EQ(r.err, testkit::crlf("No such file or directory\n"));
  std::string x = dir.read("x.bmp");
  ASSERT_EQ(x.size(), 6206u);
  EXPECT_EQ(x.substr(62), std::string(6144, '\xFF'));
}

// A screen converted into its own name (x.bmp, or a name linked to the
// picture's) is replaced only by a complete picture: under a file-size
// limit the write fails and the screen stays as it was, with nothing left
// beside it. Without the limit the picture is an ordinary new file.
TEST(RastorExe, OwnInputSurvivesAFailedConversion) {
  for (bool linked : {false, true}) {
    SCOPED_TRACE(linked ? "linked" : "x.bmp");
    testkit::ScratchDir dir;
    const std::string screen = mixed_screen();
    dir.write(linked ? "y.bmp" : "x.bmp", screen);
    if (linked) {
      ASSERT_EQ(symlink("y.bmp", dir.file("y.scr").c_str()), 0);
    }
    const std::string arg = linked ? "y.scr" : "x.bmp", out = linked ? "y.bmp" : "x.bmp";
    const auto names = testkit::names_in(dir.path());
    testkit::RunOptions limited;
    limited.shell_prefix = "ulimit -f 8;";  // 8 KiB: the 24694-byte picture does not fit
    auto r = dir.run(kExe, {arg}, limited);
    EXPECT_EQ(r.out,
              kBanner + testkit::crlf(arg + " => " + out + ": write error\n\n") + summary(0));
    EXPECT_EQ(dir.read(out), screen);
    EXPECT_EQ(testkit::names_in(dir.path()), names);

    ASSERT_EQ(chmod(dir.file(out).c_str(), 0400), 0);
    r = dir.run(kExe, {arg});
    EXPECT_EQ(r.status, 0) << r.out << r.err;
    EXPECT_EQ(dir.read(out).size(), 24694u);
    struct stat st;
    ASSERT_EQ(stat(dir.file(out).c_str(), &st), 0);
    const mode_t mask = umask(0);
    umask(mask);
    EXPECT_EQ(st.st_mode & 07777, 0666 & ~mask);
    EXPECT_EQ(testkit::names_in(dir.path()), names);
  }
}

// A screen from a FIFO whose writer pauses halfway: the name is on the
// console before the tool waits for the writer (who waits to see it, a
// while at most), and the screen is read until it is whole.
TEST(RastorExe, FifoInputInPiecesAfterItsNameIsOut) {
  testkit::ScratchDir dir;
  dir.write("s", mixed_screen());
  ASSERT_EQ(dir.run(kExe, {"s"}).status, 0);  // s.bmp from a regular file
  ASSERT_EQ(::mkfifo(dir.file("f.scr").c_str(), 0600), 0);
  testkit::RunOptions writer;
  writer.shell_prefix =
      testkit::fifo_writer_after("f.scr", "(head -c 3000 s; sleep 0.2; tail -c +3001 s) >f.scr");
  auto r = dir.run(kExe, {"f.scr"}, writer);
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(dir.read("seen"), "1\n");
  EXPECT_EQ(dir.read("console"), kBanner + testkit::crlf("f.scr => f.bmp ... ok.\n") + summary(1));
  EXPECT_EQ(dir.read("f.bmp"), dir.read("s.bmp"));
}

// A FIFO whose writer sent a screen and more and keeps it open: the tool
// reads the screen's 6912 bytes, closes the FIFO and goes on, leaving the
// rest to the writer.
TEST(RastorExe, FifoWhoseWriterStaysIsReadUpToTheScreen) {
  testkit::ScratchDir dir;
  dir.write("s", mixed_screen());
  ASSERT_EQ(dir.run(kExe, {"s"}).status, 0);  // s.bmp from a regular file
  ASSERT_EQ(::mkfifo(dir.file("f.scr").c_str(), 0600), 0);
  // Open for reading and writing, so opening waits for nobody.
  const int writer = ::open(dir.file("f.scr").c_str(), O_RDWR | O_NONBLOCK | O_CLOEXEC);
  ASSERT_GE(writer, 0);
  const std::string sent = mixed_screen() + "more";
  ASSERT_EQ(::write(writer, sent.data(), sent.size()), static_cast<ssize_t>(sent.size()));
  testkit::RunOptions options;
  options.kill_after_ms = 10000;
  auto r = dir.run(kExe, {"f.scr", "s"}, options);
  EXPECT_EQ(r.out,
            kBanner + testkit::crlf("f.scr => f.bmp ... ok.\ns => s.bmp ... ok.\n") + summary(2));
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(dir.read("f.bmp"), dir.read("s.bmp"));
  char rest[16];
  EXPECT_EQ(::read(writer, rest, sizeof rest), 4) << "the bytes after the screen stay unread";
  ::close(writer);
}

mode_t mode_of(const std::string& path) {
  struct stat st;
  return ::stat(path.c_str(), &st) == 0 ? st.st_mode & 07777 : 0;
}

// A replaced picture is an ordinary file: readable and writable as a new one
// would be under the umask, whatever bits the old file had. Root may write
// into a read-only file; anyone else is refused it.
TEST(RastorExe, ReplacedPictureGetsTheModeOfANewFile) {
  const bool root = ::geteuid() == 0;
  struct Case {
    mode_t before;
    const char* umask;
    mode_t after;
  };
  const Case cases[] = {{0200, "022", 0644}, {0444, "022", 0644}, {04755, "022", 0644},
                        {0600, "022", 0644}, {0666, "077", 0600}, {0, "002", 0664}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << std::oct << c.before << " umask " << c.umask);
    testkit::ScratchDir dir;
    dir.write("w.scr", "");
    dir.write("w.bmp", "old picture");
    ASSERT_EQ(::chmod(dir.file("w.bmp").c_str(), c.before), 0);
    testkit::RunOptions options;
    options.shell_prefix = std::string("umask ") + c.umask + ";";
    auto r = dir.run(kExe, {"-m", "w.scr"}, options);
    if (!root && !(c.before & 0200)) {
      EXPECT_EQ(r.out, kBanner + testkit::crlf("w.scr => w.bmp") + summary(0));
      EXPECT_EQ(r.err, testkit::crlf("Permission denied\n"));
      EXPECT_EQ(mode_of(dir.file("w.bmp")), c.before);
      continue;
    }
    EXPECT_EQ(r.out, kBanner + testkit::crlf("w.scr => w.bmp ... ok.\n") + summary(1));
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(mode_of(dir.file("w.bmp")), c.after);
    EXPECT_EQ(dir.read("w.bmp").size(), 6206u);
  }
}

// An output that is no regular file keeps its own bits: here a FIFO that a
// reader drains (it gives up after a while, so the test cannot hang).
TEST(RastorExe, OutputThatIsNoRegularFileKeepsItsMode) {
  testkit::ScratchDir dir;
  dir.write("f.scr", "");
  ASSERT_EQ(::mkfifo(dir.file("f.bmp").c_str(), 0600), 0);
  testkit::RunOptions options;
  options.shell_prefix = "umask 022; timeout 20 cat f.bmp >/dev/null 2>&1 &";
  auto r = dir.run(kExe, {"f.scr"}, options);
  EXPECT_EQ(r.out, kBanner + testkit::crlf("f.scr => f.bmp ... ok.\n") + summary(1));
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(mode_of(dir.file("f.bmp")), 0600u);
}

// Decodes a picture with ImageMagick into "P6 width height 255" and RGB bytes.
std::string decode_ppm(const testkit::ScratchDir& dir, const std::string& bmp) {
  auto r = testkit::run(kConvert, {dir.file(bmp), "-depth", "8", "ppm:-"});
  EXPECT_EQ(r.status, 0) << "ImageMagick (package imagemagick) is needed: " << r.err;
  return r.out;
}

struct Rgb {
  int r, g, b;
};
// The palettes as red, green, blue.
const Rgb kColours[16] = {{0, 0, 0},   {0, 0, 195},   {195, 0, 0},   {195, 0, 195},
                          {0, 195, 0}, {0, 195, 195}, {195, 195, 0}, {195, 195, 195},
                          {0, 0, 0},   {0, 0, 255},   {255, 0, 0},   {255, 0, 255},
                          {0, 255, 0}, {0, 255, 255}, {255, 255, 0}, {255, 255, 255}};
const int kGreys[16] = {0, 28, 56, 82, 110, 138, 166, 195, 0, 36, 73, 109, 146, 182, 219, 255};

// What pixel (x, y) of the 320 x 240 or 256 x 192 picture should show.
Rgb expected_pixel(const std::string& screen, char mode, bool inverse, int border, int x, int y) {
  if (border >= 0) {
    x -= 32;
    y -= 24;
    if (x < 0 || x >= 256 || y < 0 || y >= 192) {
      if (mode == 'm') {
        bool set = border & 1;
        return set != inverse ? Rgb{255, 255, 255} : Rgb{0, 0, 0};
      }
      return mode == 'g' ? Rgb{kGreys[border], kGreys[border], kGreys[border]} : kColours[border];
    }
  }
  // Storage order: third, pixel line within the character row, character row.
  std::size_t line = (y / 64) * 2048 + (y % 8) * 256 + ((y / 8) % 8) * 32;
  bool ink = (static_cast<unsigned char>(screen[line + x / 8]) >> (7 - x % 8)) & 1;
  if (mode == 'm') return ink != inverse ? Rgb{255, 255, 255} : Rgb{0, 0, 0};
  unsigned attr = static_cast<unsigned char>(screen[6144 + (y / 8) * 32 + x / 8]);
  unsigned number = (ink ? attr : attr >> 3) & 7;
  if (inverse) number = 7 - number;
  unsigned index = number + ((attr & 0x40) ? 8 : 0);
  return mode == 'g' ? Rgb{kGreys[index], kGreys[index], kGreys[index]} : kColours[index];
}

TEST(RastorExe, ImageMagickSeesThePaletteColoursInEveryLayout) {
  testkit::ScratchDir dir;
  const std::string screen = mixed_screen();
  dir.write("s.scr", screen);
  struct Case {
    std::vector<std::string> options;
    char mode;
    bool inverse;
    int border;
  };
  const Case cases[] = {
      {{"-c"}, 'c', false, -1},      {{"-c", "-i", "-6"}, 'c', true, 6},
      {{"-g", "-i"}, 'g', true, -1}, {{"-g", "-2"}, 'g', false, 2},
      {{"-m"}, 'm', false, -1},      {{"-m", "-i"}, 'm', true, -1},
      {{"-m", "-5"}, 'm', false, 5}, {{"-m", "-i", "-4"}, 'm', true, 4},
  };
  for (const Case& c : cases) {
    std::vector<std::string> args = c.options;
    std::string trace;
    for (const auto& o : args) trace += o + " ";
    SCOPED_TRACE(trace);
    args.push_back("s.scr");
    ASSERT_EQ(dir.run(kExe, args).status, 0);
    int width = c.border >= 0 ? 320 : 256, height = c.border >= 0 ? 240 : 192;
    std::string ppm = decode_ppm(dir, "s.bmp");
    std::string head = "P6\n" + std::to_string(width) + " " + std::to_string(height) + "\n255\n";
    ASSERT_EQ(ppm.substr(0, head.size()), head);
    ASSERT_EQ(ppm.size(), head.size() + std::size_t(width * height * 3));
    const unsigned char* rgb = reinterpret_cast<const unsigned char*>(ppm.data() + head.size());
    for (int y = 0; y < height; ++y)
      for (int x = 0; x < width; ++x) {
        Rgb want = expected_pixel(screen, c.mode, c.inverse, c.border, x, y);
        const unsigned char* got = rgb + (y * width + x) * 3;
        ASSERT_TRUE(got[0] == want.r && got[1] == want.g && got[2] == want.b)
            << "pixel " << x << "," << y << " got " << int(got[0]) << "," << int(got[1]) << ","
            << int(got[2]) << " want " << want.r << "," << want.g << "," << want.b;
      }
  }
}

}  // namespace
