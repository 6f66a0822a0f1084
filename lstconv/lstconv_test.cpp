#include "lstconv/lstconv.h"

#include <gtest/gtest.h>

#include <optional>

#include "cli/file.h"
#include "lstconv/listing_fixture.h"
#include "testkit/testkit.h"

namespace {

using lstconv::testing::listing;

std::optional<std::string> convert(std::string_view line) {
  std::string out = "stale";
  if (!lstconv::convert_line(line, &out)) return std::nullopt;
  return out;
}

TEST(ConvertLine, StatementsCommentsAndMarkers) {
  struct Case {
    std::string line;
    std::string want;
  };
  const std::string operand_pad(17, ' ');
  const Case cases[] = {
      // Fields to free form; a comment keeps the full 20-byte operand field.
      {listing({{23, "start"}, {30, "ld"}, {35, "a,1"}, {55, "set a"}}),
       "start\tld\ta,1" + operand_pad + ";; set a"},
      {listing({{30, "ld"}, {35, "a,1"}}), "\tld\ta,1"},
      {listing({{23, "loop"}, {30, "djnz"}, {35, "loop"}}), "loop\tdjnz\tloop"},
      {listing({{23, "x"}, {30, "="}, {35, "10"}}), "x\t=\t10"},
      {listing({{23, "x"}, {30, "ld="}, {35, "5"}}), "x\tld=\t5"},
      {listing({{23, "table"}}), "table"},
      {listing({{23, "start"}, {30, "ret"}}), "start\tret"},
      {listing({{23, "sixchr"}, {30, "ld"}, {35, "a,1"}}), "sixchr\tld\ta,1"},
      // The operand reaches column 54 but nothing follows: no separator.
      {listing({{30, "ld"}, {35, "hl,12345678901234567"}}), "\tld\thl,12345678901234567"},
      // An empty operand field before a comment still counts 20 bytes, and
      // trailing blanks and control bytes go.
      {listing({{30, "ret"}, {55, "done"}}, "\t \x0c\n"),
       "\tret\t" + std::string(20, ' ') + ";; done"},
      // The marker goes where the layout broke, the rest follows as it is.
      {listing({{23, "lbl"}, {30, "ld.b"}, {35, "a,1"}}), "lbl\tld<<<NONSENSE>>>.b a,1"},
      {listing({{23, "verylongname"}}), "verylo<<<NONSENSE>>>ngname"},
      {listing({{23, "lbl:"}, {30, "nop"}}), "lbl<<<NONSENSE>>>:   nop"},
      {listing({{23, "lbl"}, {30, "abcde"}, {35, "a,1"}}), "lbl\tabcd<<<NONSENSE>>>ea,1"},
      {listing({{30, "LD"}, {35, "a,1"}}), "\t<<<NONSENSE>>>LD   a,1"},
      // Anything else becomes a comment.
      {listing({{23, "Start"}, {30, "ld"}, {35, "a,1"}}), ";Start  ld   a,1"},
      {listing({{23, "1abc"}}), ";1abc"},
      {listing({{23, "; note"}}), "; note"},
      {listing({{23, ".org"}, {30, "8000h"}}), ";.org   8000h"},
      // Nothing from column 23 on: an empty line.
      {listing({}), ""},
      {listing({{23, "   "}}, "\r\n"), ""},
      {"0" + std::string(20, 'x') + "\n", ""},  // 22 bytes with the line end
      {"0" + std::string(21, 'x'), ""},         // 22 bytes, no line end
  };
  for (const Case& c : cases) EXPECT_EQ(convert(c.line), c.want) << testing::PrintToString(c.line);
}

TEST(ConvertLine, DropsLinesThatAreNoListingLines) {
  const std::string dropped[] = {
      "",
      "\n",
      listing({{0, " "}, {23, "start"}, {30, "ret"}}),  // no digit first
      "ORVAS 09/2        page 1\n",
      "0" + std::string(19, 'x') + "\n",  // 21 bytes with the line end
      "0" + std::string(20, 'x'),         // 21 bytes, no line end
  };
  for (const std::string& line : dropped)
    EXPECT_EQ(convert(line), std::nullopt) << testing::PrintToString(line);
}

// Lines and long lines split into pieces wherever the blocks end: each
// piece counts as a line read and converts on its own, so the rest of a
// line of exactly one piece's length is a listing line again.
TEST(ConvertStream, ConvertsPiecesAcrossBlockEdges) {
  testkit::ScratchDir dir;
  const std::string long_line = listing({{23, ";" + std::string(999, 'c')}}, "");
  ASSERT_EQ(long_line.size(), lstconv::kMaxPiece);
  dir.write("in", "0a\r\n" + long_line + listing({{23, "x"}, {30, "ret"}}, "\r\n") +
                      listing({{23, "lbl"}}, "\x1a") + listing({{23, "after"}}));
  const std::string want = ";" + std::string(999, 'c') + "\r\n" + "x\tret\r\n" + "lbl\r\n";
  for (std::size_t block : {1u, 2u, 5u, 1023u, 1u << 16}) {
    int error = 0;
    cli::File in = cli::File::open_read(dir.file("in"), &error);
    cli::File out = cli::File::open_write(dir.file("out"), &error);
    ASSERT_TRUE(in.is_open() && out.is_open());
    cli::Reader reader(in.fd(), cli::Mode::kText, block);
    lstconv::Counts counts;
    {
      cli::Writer writer(out.fd(), cli::Mode::kText, block);
      counts = lstconv::convert_stream(reader, writer);
      EXPECT_TRUE(writer.flush());
    }
    EXPECT_EQ(counts.read, 4u) << "block " << block;
    EXPECT_EQ(counts.written, 3u) << "block " << block;
    EXPECT_EQ(dir.read("out"), want) << "block " << block;
  }
}

}  // namespace
