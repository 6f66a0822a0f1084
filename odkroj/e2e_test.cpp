#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include "testkit/testkit.h"

namespace {

const std::string kExe = ODKROJ_EXE;

const std::string kBanner = "\r\nTrevik soft: Vyhryzac casti suboru (Verzia 2)\r\n\r\n";
const std::string kInput = "0123456789ABCDEFGHIJ";  // 20 bytes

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
    EXPECT_FALSE(dir.exists("new.bin"));
    EXPECT_EQ(dir.read("in.bin"), kInput);
  }
}

TEST(OdkrojExe, FullDiskFails) {
  testkit::ScratchDir dir;
  dir.write("in.bin", kInput);
  auto r = dir.run(kExe, {"in.bin", "/dev/full", "2", "3"});
  EXPECT_EQ(r.out, summary("in.bin", "/dev/full", "0x0002 2", "0x0003 3") +
                       "Error pri zapise /dev/full\r\n");
  EXPECT_EQ(r.status, 1);
}

// A sparse file just over 4 GiB: the range is checked against its real
// size, and the sizes print in full.
TEST(OdkrojExe, FileOverFourGiB) {
  testkit::ScratchDir dir;
  const off_t size = (off_t{1} << 32) + 10;
  {
    int fd = ::open(dir.file("big.bin").c_str(), O_WRONLY | O_CREAT, 0644);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(::ftruncate(fd, size), 0);
    ASSERT_EQ(::pwrite(fd, "xyzWORLD", 8, size - 8), 8);
    ::close(fd);
  }
  auto r = dir.run(kExe, {"big.bin", "out.bin", "#FFFFFFFF", "0xffffffff"});
  EXPECT_EQ(r.out,
            summary("big.bin", "out.bin", "0xFFFFFFFF 4294967295", "0xFFFFFFFF 4294967295") +
                "\r\nPozor:\r\nOdkrojnuta cast presahuje stary subor (0x10000000A 4294967306 "
                "bajtov).\r\nDlzka odkrojavanej casti bude skratena na 0xB 11 bajtov.\r\n");
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(dir.read("out.bin"), std::string("\0\0\0xyzWORLD", 11));
}

}  // namespace
