/*
 * End-to-end tests run the built odkroj executable inside a scratch folder and compare its
 * standard output, standard error, exit status and the files it leaves. Each test builds a table
 * of cases, runs the tool once per case, and checks the console text against the banner and
 * summary lines assembled here. Cases cover number forms, range shortening, refusals before the
 * new file exists, a failing write device, pipes and endless devices as input, and a sparse file
 * past 4 GiB. Every test makes its own ScratchDir, so no state passes between tests.
 */
#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include "testkit/testkit.h"

namespace {

// The path of the tool under test comes from the ODKROJ_EXE macro.
const std::string kExe = ODKROJ_EXE;

// Expected console text is spelled with \r\n line ends throughout, unlike the plain \n of the
// strings in odkroj.h.
const std::string kBanner = "\r\nTrevik soft: Vyhryzac casti suboru (Verzia 2)\r\n\r\n";
// 20 bytes, so every size message about this input reads "0x14 20".
const std::string kInput = "0123456789ABCDEFGHIJ";  // 20 bytes

// The banner and the four summary lines printed before any file is opened; offset and length are
// passed already formatted, hex padded to four digits and then decimal.
std::string summary(const std::string& old_file, const std::string& new_file,
                    const std::string& offset, const std::string& length) {
  return kBanner + " Stary subor: " + old_file + "\r\n  Novy subor: " + new_file +
         "\r\n      Offset: " + offset + "\r\n       Dlzka: " + length + "\r\n";
}

TEST(OdkrojExe, CutsRanges) {
  struct Case {
    std::string offset, length;
    std::string shown_offset, shown_length;
    std::string warning;
    std::string want;
  };
  const std::string cut_to =
      "\r\nPozor:\r\nOdkrojnuta cast presahuje stary subor (0x14 20 bajtov).\r\n"
      "Dlzka odkrojavanej casti bude skratena na ";
  // "#4" and "0x0a" give bytes 4 to 13; a length past the end is cut back with a warning but still
  // exits 0; "-1" as a length is 4294967295, cut to the 5 bytes left; "#" with no digits is 0.
  const Case cases[] = {
      {"#4", "0x0a", "0x0004 4", "0x000A 10", "", "456789ABCD"},
      {"0", "20", "0x0000 0", "0x0014 20", "", kInput},
      {"20", "0", "0x0014 20", "0x0000 0", "", ""},
      {"20", "1", "0x0014 20", "0x0001 1", cut_to + "0x0 0 bajtov.\r\n", ""},
      {"15", "-1", "0x000F 15", "0xFFFFFFFF 4294967295", cut_to + "0x5 5 bajtov.\r\n", "FGHIJ"},
      {"0X10", "#", "0x0010 16", "0x0000 0", "", ""},
  };
  testkit::ScratchDir dir;
  dir.write("in.bin", kInput);
  // Every case writes the same out.bin, so each run must replace what the previous one left.
  for (const Case& c : cases) {
    auto r = dir.run(kExe, {"in.bin", "out.bin", c.offset, c.length});
    EXPECT_EQ(r.out, summary("in.bin", "out.bin", c.shown_offset, c.shown_length) + c.warning);
    EXPECT_EQ(r.err, "");
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(dir.read("out.bin"), c.want) << c.offset << " " << c.length;
  }
}

TEST(OdkrojExe, UsageOnWrongArgumentCount) {
  const std::string usage = kBanner +
                            "Pouzitie:\r\n"
                            "ODKROJ Stary_subor Novy_subor Offset Dlzka\r\n"
                            "   Odkrojnutie casti stareho suboru\r\n"
                            "   a ulozenie tejto casti do noveho suboru\r\n"
                            "Offset a dlzka mozy byt dekadicke (napr. 1000)\r\n"
                            "alebo hexadecimalne (napr. #1bc0, 0X3e4, 0xF06)\r\n";
  testkit::ScratchDir dir;
  // Zero, three and five arguments all get the usage text and status 1.
  for (const std::vector<std::string>& args :
       {std::vector<std::string>{}, {"a", "b", "1"}, {"a", "b", "1", "2", "3"}}) {
    auto r = dir.run(kExe, args);
    EXPECT_EQ(r.out, usage);
    EXPECT_EQ(r.status, 1);
  }
}

// Every refusal here comes before the new file is created.
TEST(OdkrojExe, RefusalsLeaveNoNewFile) {
  struct Case {
    std::vector<std::string> args;
    std::string out, err;
  };
  const std::string plain = summary("in.bin", "new.bin", "0x0000 0", "0x0001 1");
  // "#1G" is reported even though the length "0x:" is bad too, because the offset is parsed first.
  // An offset of 21 lies past the 20 bytes, while 20 itself is accepted in the test above. Twenty
  // nines overflow 64 bits and get the hex message although they are decimal. "./in.bin" is caught
  // as the same file under another name.
  const Case cases[] = {
      {{"in.bin", "new.bin", "#1G", "0x:"},
       kBanner + "Error: Zle zapisana hexadecimalna hodnota #1G\r\n",
       ""},
      {{"in.bin", "new.bin", "1", "0x-5"},
       kBanner + "Error: Zle zapisana hexadecimalna hodnota 0x-5\r\n",
       ""},
      {{"in.bin", "new.bin", "21", "0"},
       summary("in.bin", "new.bin", "0x0015 21", "0x0000 0") +
           "\r\nChyba: Offset je vecsi ako dlzku stareho suboru 20 bajtov.\r\n",
       ""},
      {{"in.bin", "new.bin", "-1", "1"},
       summary("in.bin", "new.bin", "0xFFFFFFFF 4294967295", "0x0001 1") +
           "\r\nChyba: Offset je vecsi ako dlzku stareho suboru 20 bajtov.\r\n",
       ""},
      // Past 32 bits an offset keeps its value instead of wrapping into the file.
      {{"in.bin", "new.bin", "4294967296", "3"},
       summary("in.bin", "new.bin", "0x100000000 4294967296", "0x0003 3") +
           "\r\nChyba: Offset je vecsi ako dlzku stareho suboru 20 bajtov.\r\n",
       ""},
      {{"in.bin", "new.bin", "99999999999", "3"},
       summary("in.bin", "new.bin", "0x174876E7FF 99999999999", "0x0003 3") +
           "\r\nChyba: Offset je vecsi ako dlzku stareho suboru 20 bajtov.\r\n",
       ""},
      {{"in.bin", "new.bin", "99999999999999999999", "3"},
       kBanner + "Error: Zle zapisana hexadecimalna hodnota 99999999999999999999\r\n",
       ""},
      {{"missing.bin", "new.bin", "0", "1"},
       summary("missing.bin", "new.bin", "0x0000 0", "0x0001 1") +
           "Nemozem otvorit missing.bin\r\n",
       "missing.bin: No such file or directory\r\n"},
      {{"in.bin", "in.bin", "0", "1"},
       summary("in.bin", "in.bin", "0x0000 0", "0x0001 1") +
           "\r\nChyba: Novy subor in.bin je ten isty ako stary subor.\r\n",
       ""},
      {{"in.bin", "./in.bin", "0", "1"},
       summary("in.bin", "./in.bin", "0x0000 0", "0x0001 1") +
           "\r\nChyba: Novy subor ./in.bin je ten isty ako stary subor.\r\n",
       ""},
      {{"in.bin", "no/dir/new.bin", "0", "1"},
       summary("in.bin", "no/dir/new.bin", "0x0000 0", "0x0001 1") +
           "Nemozem otvorit no/dir/new.bin\r\n",
       "no/dir/new.bin: No such file or directory\r\n"},
  };
  testkit::ScratchDir dir;
  dir.write("in.bin", kInput);
  for (const Case& c : cases) {
    auto r = dir.run(kExe, c.args);
    EXPECT_EQ(r.out, c.out) << c.args[2];
    EXPECT_EQ(r.err, c.err) << c.args[2];
    EXPECT_EQ(r.status, 1) << c.args[2];
    // Checked after every case: a refusal must leave no new file and must not change the old one.
    EXPECT_FALSE(dir.exists("new.bin"));
    EXPECT_EQ(dir.read("in.bin"), kInput);
  }
}

TEST(OdkrojExe, FullDiskFails) {
  testkit::ScratchDir dir;
  dir.write("in.bin", kInput);
  // Writing to /dev/full fails with ENOSPC, which the tool reports on standard error.
  auto r = dir.run(kExe, {"in.bin", "/dev/full", "2", "3"});
  EXPECT_EQ(r.out, summary("in.bin", "/dev/full", "0x0002 2", "0x0003 3") +
                       "Error pri zapise /dev/full\r\n");
  EXPECT_EQ(r.err, "/dev/full: No space left on device\r\n");
  EXPECT_EQ(r.status, 1);
}

// Console text reaches standard output before the cut bytes do.
TEST(OdkrojExe, NewFileOnStandardOutput) {
  testkit::ScratchDir dir;
  dir.write("in.bin", kInput);
  // With /dev/stdout as the new file, the summary and the three cut bytes "234" share one stream,
  // in that order.
  auto r = dir.run(kExe, {"in.bin", "/dev/stdout", "2", "3"});
  EXPECT_EQ(r.out, summary("in.bin", "/dev/stdout", "0x0002 2", "0x0003 3") + "234");
  EXPECT_EQ(r.status, 0);
}

// A pipe tells no size: the offset is skipped by reading and the bytes it
// really had decide the checks, so every run gives what the same bytes in
// a regular file give.
TEST(OdkrojExe, PipeInputCutsAsAFileWould) {
  std::string big(150000, '\0');  // over two blocks and over a pipe's buffer
  // The byte pattern i * 131 % 251 does not repeat with a power-of-two period, so a block taken
  // from the wrong place would show.
  for (std::size_t i = 0; i < big.size(); ++i) big[i] = static_cast<char>(i * 131 % 251);
  struct Case {
    const std::string* input;
    std::string offset, length;
  };
  // Shortening, offset equal to and past the end, a huge length, exactly one 64 KiB block at a
  // block boundary, and an offset one past the 150000 bytes.
  const Case cases[] = {
      {&kInput, "3", "4"},       {&kInput, "15", "10"},         {&kInput, "20", "0"},
      {&kInput, "20", "1"},      {&kInput, "21", "0"},          {&kInput, "-1", "1"},
      {&kInput, "0", "0"},       {&kInput, "0", "99999999999"}, {&big, "1000", "140000"},
      {&big, "70000", "100000"}, {&big, "65536", "65536"},      {&big, "150001", "1"},
  };
  testkit::ScratchDir dir;
  for (const Case& c : cases) {
    dir.write("in.bin", *c.input);
    auto file = dir.run(kExe, {"in.bin", "file.bin", c.offset, c.length});
    testkit::RunOptions options;
    options.stdin_data = *c.input;
    // The same bytes are given once as a regular file and once through a pipe on /dev/stdin.
    auto pipe = dir.run(kExe, {"/dev/stdin", "pipe.bin", c.offset, c.length}, options);
    std::string want_out = file.out;
    // Only the file names in the summary should differ, so the file run's text is turned into what
    // the pipe run must print.
    want_out.replace(want_out.find("in.bin"), 6, "/dev/stdin");
    want_out.replace(want_out.find("file.bin"), 8, "pipe.bin");
    const std::string where = std::to_string(c.input->size()) + " " + c.offset + " " + c.length;
    EXPECT_EQ(pipe.out, want_out) << where;
    EXPECT_EQ(pipe.err, file.err) << where;
    EXPECT_EQ(pipe.status, file.status) << where;
    // ASSERT rather than EXPECT, so a missing file stops the test before it is read.
    ASSERT_EQ(dir.exists("pipe.bin"), dir.exists("file.bin")) << where;
    if (dir.exists("file.bin")) {
      EXPECT_EQ(dir.read("pipe.bin"), dir.read("file.bin")) << where;
    }
    ::unlink(dir.file("file.bin").c_str());
    ::unlink(dir.file("pipe.bin").c_str());
  }
  // The first case, worked out by hand, so the comparison above stands on
  // something.
  dir.write("in.bin", kInput);
  testkit::RunOptions options;
  options.stdin_data = kInput;
  // Offset 3 and length 4 of "0123456789..." give "3456".
  EXPECT_EQ(dir.run(kExe, {"/dev/stdin", "pipe.bin", "3", "4"}, options).status, 0);
  EXPECT_EQ(dir.read("pipe.bin"), "3456");
}

// A stream is read only as far as the range: a writer that keeps its pipe
// open after the bytes the cut needs does not hold the tool, what follows
// the range is left in the pipe for the next reader, and a device without
// an end is no different.
TEST(OdkrojExe, StreamsAreReadAsFarAsTheRangeAndNoFurther) {
  testkit::ScratchDir dir;
  testkit::RunOptions held;
  held.stdin_data = kInput;
  // The writer keeps the pipe open after its data; the kill after 10 seconds means a tool that
  // waits for the end of input fails the status check.
  held.stdin_stays_open = true;
  held.kill_after_ms = 10000;
  auto open_pipe = dir.run(kExe, {"/dev/stdin", "held.bin", "3", "4"}, held);
  EXPECT_EQ(open_pipe.out, summary("/dev/stdin", "held.bin", "0x0003 3", "0x0004 4"));
  EXPECT_EQ(open_pipe.err, "");
  EXPECT_EQ(open_pipe.status, 0);
  EXPECT_EQ(dir.read("held.bin"), "3456");

  // head writes 300000 zero bytes into one pipe; the tool reads the 1-byte offset and the 2-byte
  // range, and wc -c counts what is left, 300000 - 3 = 299997. "$0" is kExe, passed as the shell's
  // argument zero.
  auto r = testkit::run("/bin/sh",
                        {"-c",
                         "head -c 300000 /dev/zero | "
                         "{ \"$0\" /dev/stdin cut.bin 1 2 >/dev/null; wc -c; }",
                         kExe},
                        {dir.path(), "", {}, ""});
  EXPECT_EQ(r.out, "299997\n");  // all but the offset and the range
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(dir.read("cut.bin"), std::string(2, '\0'));

  // /dev/zero never ends, so this run only finishes when the tool stops after the 3 bytes of its
  // range.
  auto zero = dir.run(kExe, {"/dev/zero", "zero.bin", "5", "3"});
  EXPECT_EQ(zero.status, 0);
  EXPECT_EQ(dir.read("zero.bin"), std::string(3, '\0'));
}

// A sparse file of 5 GiB and a few bytes: offsets and lengths are 64-bit,
// cuts at, across and past the 4 GiB mark take the right bytes, and the
// sizes print in full.
TEST(OdkrojExe, FileOverFourGiB) {
  testkit::ScratchDir dir;
  const off_t four_gib = off_t{1} << 32;
  // 5 GiB + 6 = 5368709126 = 0x140000006 bytes; ftruncate makes the file sparse, and its holes
  // read as zeros.
  const off_t size = 5 * (off_t{1} << 30) + 6;
  {
    int fd = ::open(dir.file("big.bin").c_str(), O_WRONLY | O_CREAT, 0644);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(::ftruncate(fd, size), 0);
    // "abcdefgh" straddles the 4 GiB mark: "abcd" lies below 2^32 and "efgh" from 2^32 on.
    ASSERT_EQ(::pwrite(fd, "abcdefgh", 8, four_gib - 4), 8);
    ASSERT_EQ(::pwrite(fd, "xyzEND", 6, size - 6), 6);
    ::close(fd);
  }
  const std::string size_line = "(0x140000006 5368709126 bajtov).\r\n";
  struct Case {
    std::string offset, length, shown_offset, shown_length, tail, want;
  };
  // 2^32 starts at "e"; #FFFFFFFC = 2^32 - 4 starts at "a"; "-1" is 2^32 - 1, so "de"; 2^32 - 6
  // with 16 bytes takes 2 zeros, the 8 letters and 6 zeros; 0x140000000 is 5 GiB, leaving only the
  // 6 bytes "xyzEND"; an offset equal to the size gives an empty file, one more is refused.
  const Case cases[] = {
      {"4294967296", "4", "0x100000000 4294967296", "0x0004 4", "", "efgh"},
      {"#100000000", "0x2", "0x100000000 4294967296", "0x0002 2", "", "ef"},
      {"#FFFFFFFC", "8", "0xFFFFFFFC 4294967292", "0x0008 8", "", "abcdefgh"},
      {"-1", "2", "0xFFFFFFFF 4294967295", "0x0002 2", "", "de"},
      {"4294967290", "0x10", "0xFFFFFFFA 4294967290", "0x0010 16", "",
       std::string(2, '\0') + "abcdefgh" + std::string(6, '\0')},
      {"0x140000000", "#123456789", "0x140000000 5368709120", "0x123456789 4886718345",
       "\r\nPozor:\r\nOdkrojnuta cast presahuje stary subor " + size_line +
           "Dlzka odkrojavanej casti bude skratena na 0x6 6 bajtov.\r\n",
       "xyzEND"},
      {"5368709126", "0", "0x140000006 5368709126", "0x0000 0", "", ""},
      {"5368709127", "0", "0x140000007 5368709127", "0x0000 0",
       "\r\nChyba: Offset je vecsi ako dlzku stareho suboru 5368709126 bajtov.\r\n", ""},
  };
  for (const Case& c : cases) {
    auto r = dir.run(kExe, {"big.bin", "out.bin", c.offset, c.length});
    EXPECT_EQ(r.out, summary("big.bin", "out.bin", c.shown_offset, c.shown_length) + c.tail)
        << c.offset;
    EXPECT_EQ(r.err, "") << c.offset;
    // Only the refusals print a "Chyba" tail; the shortening warning starts with "Pozor" and still
    // exits 0.
    if (c.tail.starts_with("\r\nChyba")) {
      EXPECT_EQ(r.status, 1) << c.offset;
      EXPECT_FALSE(dir.exists("out.bin")) << c.offset;
    } else {
      EXPECT_EQ(r.status, 0) << c.offset;
      EXPECT_EQ(dir.read("out.bin"), c.want) << c.offset;
    }
    ::unlink(dir.file("out.bin").c_str());
  }
  // Numbers beyond 64 bits are refused as typed, before any file is touched.
  for (const std::string arg : {"#10000000000000000", "18446744073709551616"}) {
    auto r = dir.run(kExe, {"big.bin", "out.bin", "0", arg});
    EXPECT_EQ(r.out, kBanner + "Error: Zle zapisana hexadecimalna hodnota " + arg + "\r\n");
    EXPECT_EQ(r.status, 1);
    EXPECT_FALSE(dir.exists("out.bin"));
  }
}

}  // namespace
