/*
 * Runs the built speechgen executable with a scripted answer on standard input and checks the
 * whole console output. The greeting and announcement must match exactly, with CRLF line ends.
 * What follows must split into exactly the expected number of lines, each one of the sentences the
 * phrase table can build.
 */
#include <gtest/gtest.h>

#include <set>

#include "speechgen/speechgen.h"
#include "testkit/testkit.h"

namespace {

const std::string kExe = SPEECHGEN_EXE;

const std::string kGreeting =
    "Trevik: Generator diskusnych prispevkov, verzia 2.0\r\n\r\n"
    " *** AHOJ ***\r\n"
    "Som recnik svetoveho formatu ktoremu niet paru.\r\n"
    "Mojou ulohou je vymysliet ti nejaky prejav.\r\n"
    "Kolko viet chces mat v prejave ? [najviac 20] >";

// Every sentence the table can make, with its console line end.
const std::set<std::string>& all_sentences() {
  // Built once on first use from every choice of one phrase per column.
  static const std::set<std::string> sentences = [] {
    std::set<std::string> s;
    for (auto a : speechgen::kPhrases[0])
      for (auto b : speechgen::kPhrases[1])
        for (auto c : speechgen::kPhrases[2])
          for (auto d : speechgen::kPhrases[3])
            s.insert(std::string(a) + " " + std::string(b) + " " + std::string(c) + " " +
                     std::string(d) + ".\r\n");
    return s;
  }();
  return sentences;
}

TEST(SpeechgenExe, DialogueAndSentences) {
  struct Case {
    std::string answer;
    std::string announcement;
    int sentences;
  };
  // Answers above 20, below 0, that are not a number, or missing all give one sentence; 0 gives
  // none.
  const Case cases[] = {
      {"1\n", "jednou vetou.", 1},  {"21\n", "jednou vetou.", 1},  {"100\n", "jednou vetou.", 1},
      {"-5\n", "jednou vetou.", 1}, {"0\n", "0 vetami.", 0},       {"2\n", "2 vetami.", 2},
      {"20\n", "20 vetami.", 20},   {"abc\n", "jednou vetou.", 1}, {"", "jednou vetou.", 1},
  };
  // Ten thousand distinct entries (10 to the power 4) show that no two phrase combinations make
  // the same sentence, so matching a line identifies one choice per column.
  ASSERT_EQ(all_sentences().size(), 10000u);
  testkit::ScratchDir dir;
  for (const Case& c : cases) {
    testkit::RunOptions options;
    options.stdin_data = c.answer;
    auto r = dir.run(kExe, {}, options);
    EXPECT_EQ(r.status, 0) << c.answer;
    EXPECT_EQ(r.err, "");
    std::string head = kGreeting + "Vymyslam prejav s " + c.announcement + "\r\n\r\n";
    ASSERT_EQ(r.out.substr(0, head.size()), head) << c.answer;
    std::string rest = r.out.substr(head.size());
    int count = 0;
    // Each pass takes one CRLF-terminated line; text left without a line end fails the test.
    for (std::size_t start = 0; start < rest.size(); ++count) {
      std::size_t end = rest.find("\r\n", start);
      ASSERT_NE(end, std::string::npos) << "unterminated sentence";
      std::string line = rest.substr(start, end + 2 - start);
      EXPECT_TRUE(all_sentences().count(line)) << line;
      start = end + 2;
    }
    EXPECT_EQ(count, c.sentences) << c.answer;
  }
}

}  // namespace
