#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "testkit/testkit.h"

namespace {

const std::string kExe = MONOSCR_EXE;
const std::string kRastor = RASTOR_EXE;
const std::string kBanner = "\r\nTrevik soft: monoscr convertor 1.00\r\n";
const std::string kUsage = testkit::crlf(
    "Pouzitie: monoscr obrazok.bmp\n"
    "Vstupny *.BMP musi byt monochrom (2 farby) 256x192 bodov.\n"
    "Vystupny subor OUT.ZXS je klasicky ZX Spektrum screen dlhy 6912 bajtov.\n");

TEST(MonoscrExe, WrongArgumentCountPrintsUsageAndLeavesOutZxsAlone) {
  testkit::ScratchDir dir;
  dir.write("a.bmp", "");
  dir.write("b.bmp", "");
  dir.write("OUT.ZXS", "old");
  const std::vector<std::vector<std::string>> cases = {{}, {"a.bmp", "b.bmp"}, {"*.bmp"}};
  for (const auto& args : cases) {
    auto r = dir.run(kExe, args);
    EXPECT_EQ(r.out, kBanner + kUsage) << args.size();
    EXPECT_EQ(r.err, "");
    EXPECT_EQ(r.status, 1);
  }
  EXPECT_EQ(dir.read("OUT.ZXS"), "old");
}

TEST(MonoscrExe, RastorMonochromeComesBackAsTheSameBitmap) {
  testkit::ScratchDir dir;
  std::string screen(6912, '\0');
  for (std::size_t i = 0; i < 6912; ++i) screen[i] = static_cast<char>(i * 41 + i / 256);
  dir.write("s.scr", screen);
  const std::string want = screen.substr(0, 6144) + std::string(768, '\x07');
  for (const char* inverse : {"-n", "-i"}) {
    ASSERT_EQ(dir.run(kRastor, {"-m", inverse, "s.scr"}).status, 0);
    dir.write("OUT.ZXS", std::string(9000, 'x'));  // replaced without a word
    auto r = dir.run(kExe, {"s.bmp"});
    EXPECT_EQ(r.out, kBanner) << inverse;
    EXPECT_EQ(r.err, "");
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(dir.read("OUT.ZXS"), want) << inverse;
  }
}

// OUT.ZXS as its own input (by name or through a link) is replaced only by
// a complete screen: under a file-size limit the write fails and the
// picture stays as it was, with nothing left beside it.
TEST(MonoscrExe, OwnInputSurvivesAFailedWrite) {
  for (const char* arg : {"OUT.ZXS", "link.bmp"}) {
    SCOPED_TRACE(arg);
    testkit::ScratchDir dir;
    std::string picture(6206, '\0');
    for (std::size_t i = 0; i < picture.size(); ++i) picture[i] = static_cast<char>(i * 7);
    dir.write("OUT.ZXS", picture);
    ASSERT_EQ(symlink("OUT.ZXS", dir.file("link.bmp").c_str()), 0);
    testkit::RunOptions limited;
    limited.shell_prefix = "ulimit -f 4;";  // 4 KiB: the 6912-byte screen does not fit
    auto r = dir.run(kExe, {arg}, limited);
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err, testkit::crlf("OUT.ZXS: File too large\n"));
    EXPECT_EQ(dir.read("OUT.ZXS"), picture);
    EXPECT_EQ(testkit::names_in(dir.path()), (std::vector<std::string>{"OUT.ZXS", "link.bmp"}));

    r = dir.run(kExe, {arg});
    EXPECT_EQ(r.status, 0);
    std::string want(6912, '\x07');
    for (int y = 0; y < 192; ++y) {
      const int line = (y & 0xC0) << 5 | (y & 0x07) << 8 | (y & 0x38) << 2;
      want.replace(static_cast<std::size_t>(line), 32, picture, 62 + 32 * (191 - y), 32);
    }
    EXPECT_EQ(dir.read("OUT.ZXS"), want);
  }
}

TEST(MonoscrExe, AnyFileIsTakenShortOnesPadWithZero) {
  testkit::ScratchDir dir;
  // Not a BMP at all: 62 bytes of text, then one row that is the bottom line.
  dir.write("short.txt", std::string(62, 'T') + std::string(32, '\x5A'));
  auto r = dir.run(kExe, {"short.txt"});
  EXPECT_EQ(r.out, kBanner);
  EXPECT_EQ(r.status, 0);
  std::string want(6144, '\0');
  want.replace(6112, 32, std::string(32, '\x5A'));
  EXPECT_EQ(dir.read("OUT.ZXS"), want + std::string(768, '\x07'));

  // A pipe cannot seek to the pixels; they are read past the header instead.
  testkit::RunOptions piped;
  piped.stdin_data = std::string(62, 'H') + std::string(6144, '\x3C');
  auto from_pipe = dir.run(kExe, {"/dev/stdin"}, piped);
  EXPECT_EQ(from_pipe.status, 0);
  EXPECT_EQ(dir.read("OUT.ZXS"), std::string(6144, '\x3C') + std::string(768, '\x07'));

  // A pipe whose writer pauses halfway is still read until the picture is in.
  dir.write("p.bmp", std::string(62, 'H') + std::string(6144, '\x66'));
  testkit::RunOptions in_pieces;
  in_pieces.shell_prefix = "(head -c 3000 p.bmp; sleep 0.3; tail -c +3001 p.bmp) |";
  auto slow_pipe = dir.run(kExe, {"/dev/stdin"}, in_pieces);
  EXPECT_EQ(slow_pipe.status, 0);
  EXPECT_EQ(dir.read("OUT.ZXS"), std::string(6144, '\x66') + std::string(768, '\x07'));

  // Nothing past the picture's head is read: a writer that goes on, or
  // keeps its pipe open, does not hold the tool.
  for (std::size_t more : {0u, 2000000u}) {
    testkit::RunOptions held;
    held.stdin_data = std::string(62, 'H') + std::string(6144, '\x5A') + std::string(more, 'z');
    held.stdin_stays_open = true;
    held.kill_after_ms = 10000;
    auto held_run = dir.run(kExe, {"/dev/stdin"}, held);
    EXPECT_EQ(held_run.status, 0) << more;
    EXPECT_EQ(held_run.err, "") << more;
    EXPECT_EQ(dir.read("OUT.ZXS"), std::string(6144, '\x5A') + std::string(768, '\x07')) << more;
  }

  dir.write("empty.bmp", "");
  ASSERT_EQ(dir.run(kExe, {"empty.bmp"}).status, 0);
  EXPECT_EQ(dir.read("OUT.ZXS"), std::string(6144, '\0') + std::string(768, '\x07'));
}

TEST(MonoscrExe, OpenCreateAndWriteFailures) {
  testkit::ScratchDir dir;
  auto missing = dir.run(kExe, {"missing.bmp"});
  EXPECT_EQ(missing.out, kBanner);
  EXPECT_EQ(missing.err, testkit::crlf("missing.bmp: No such file or directory\n"));
  EXPECT_EQ(missing.status, 1);
  EXPECT_FALSE(dir.exists("OUT.ZXS"));

  dir.write("p.bmp", std::string(6206, '\0'));
  ASSERT_EQ(::mkdir(dir.file("OUT.ZXS").c_str(), 0755), 0);
  auto folder = dir.run(kExe, {"p.bmp"});
  EXPECT_EQ(folder.err, testkit::crlf("OUT.ZXS: Is a directory\n"));
  EXPECT_EQ(folder.status, 1);

  // A full disk is a failure, not a finished screen.
  ASSERT_EQ(::rmdir(dir.file("OUT.ZXS").c_str()), 0);
  ASSERT_EQ(::symlink("/dev/full", dir.file("OUT.ZXS").c_str()), 0);
  auto full = dir.run(kExe, {"p.bmp"});
  EXPECT_EQ(full.out, kBanner);
  EXPECT_EQ(full.err, testkit::crlf("OUT.ZXS: No space left on device\n"));
  EXPECT_EQ(full.status, 1);
}

}  // namespace
