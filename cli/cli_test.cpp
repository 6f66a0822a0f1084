#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "cli/file.h"
#include "cli/wildcard.h"
#include "testkit/testkit.h"

namespace {

std::vector<std::string> expand(std::vector<std::string> args) {
  std::vector<char*> argv{const_cast<char*>("tool")};
  for (std::string& a : args) argv.push_back(a.data());
  return cli::expand_wildcards(static_cast<int>(argv.size()), argv.data());
}

TEST(Wildcards, ExpandSortedAndKeepUnmatched) {
  testkit::ScratchDir dir;
  for (const char* name : {"b.scr", "a.scr", "c.txt", "B.scr"}) dir.write(name, "x");
  const std::string d = dir.path() + "/";
  EXPECT_EQ(expand({d + "*.scr", "plain", d + "?.txt"}),
            (std::vector<std::string>{d + "B.scr", d + "a.scr", d + "b.scr", "plain", d + "c.txt"}));
  EXPECT_EQ(expand({d + "*.zzz"}), std::vector<std::string>{d + "*.zzz"});
  EXPECT_EQ(expand({""}), std::vector<std::string>{""});
  // A backslash is an ordinary character, not an escape.
  EXPECT_EQ(expand({d + "\\*"}), std::vector<std::string>{d + "\\*"});
}

TEST(SameFile, ComparesDeviceAndInode) {
  testkit::ScratchDir dir;
  dir.write("one", "1");
  dir.write("two", "1");
  EXPECT_TRUE(cli::same_file(dir.file("one"), dir.file("one")));
  EXPECT_TRUE(cli::same_file(dir.file("one"), dir.path() + "/./one"));
  EXPECT_FALSE(cli::same_file(dir.file("one"), dir.file("two")));
  EXPECT_FALSE(cli::same_file(dir.file("one"), dir.file("missing")));
  ASSERT_EQ(link(dir.file("one").c_str(), dir.file("hard").c_str()), 0);
  EXPECT_TRUE(cli::same_file(dir.file("one"), dir.file("hard")));
}

TEST(File, OpenFailuresReturnErrno) {
  testkit::ScratchDir dir;
  int err = 0;
  EXPECT_FALSE(cli::File::open_read(dir.file("missing"), &err).is_open());
  EXPECT_EQ(err, ENOENT);
  EXPECT_FALSE(cli::File::open_read(dir.path(), &err).is_open());
  EXPECT_EQ(err, EISDIR);
  EXPECT_FALSE(cli::File::open_write(dir.file("no/such/dir"), &err).is_open());
  EXPECT_EQ(err, ENOENT);
}

}  // namespace
