/*
 * Tests the dialogue pieces with scripted inputs instead of a terminal and a clock. A string
 * stands in for the answer's characters and a lambda or list for the random draws. The dialogue
 * test records the console output at the moment of the first read and the first draw, which checks
 * the order of steps as well as the final text.
 */
#include "speechgen/speechgen.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

speechgen::CharSource chars_of(std::string_view text) {
  // Bytes are returned as unsigned char values, so a byte of 0xFF cannot be mistaken for the
  // end-of-input -1.
  return [text, i = std::size_t{0}]() mutable {
    return i < text.size() ? static_cast<unsigned char>(text[i++]) : -1;
  };
}

TEST(Speechgen, ReadsTheAnswerLikeADecimalInteger) {
  struct Case {
    std::string_view in;
    std::optional<long> want;
  };
  // The cases cover leading white space, trailing garbage after the digits, both signs and leading
  // zeros. They also check that an overlong number saturates to LONG_MAX.
  const Case cases[] = {{"5\n", 5},
                        {"  \t\n 12x", 12},
                        {"-5\n", -5},
                        {"+3", 3},
                        {"007", 7},
                        {"", std::nullopt},
                        {"abc\n", std::nullopt},
                        {"- 4", std::nullopt},
                        {"\n\n", std::nullopt},
                        {"99999999999999999999999", LONG_MAX}};
  for (const Case& c : cases) EXPECT_EQ(speechgen::read_count(chars_of(c.in)), c.want) << c.in;
}

TEST(Speechgen, BoundsTheCount) {
  struct Case {
    std::optional<long> answer;
    int want;
  };
  // 21 and 100 fail the upper bound and -5 the lower one; LONG_MAX and -LONG_MAX fall back to one
  // sentence as well.
  const Case cases[] = {{0, 0},        {1, 1},        {2, 2},  {20, 20},
                        {21, 1},       {100, 1},      {-5, 1}, {std::nullopt, 1},
                        {LONG_MAX, 1}, {-LONG_MAX, 1}};
  for (const Case& c : cases) EXPECT_EQ(speechgen::bound_count(c.answer), c.want);
}

TEST(Speechgen, AnnouncesSingularAndPlural) {
  EXPECT_EQ(speechgen::announcement(1), "Vymyslam prejav s jednou vetou.\n\n");
  EXPECT_EQ(speechgen::announcement(0), "Vymyslam prejav s 0 vetami.\n\n");
  EXPECT_EQ(speechgen::announcement(20), "Vymyslam prejav s 20 vetami.\n\n");
}

TEST(Speechgen, DrawsColumnFourFirst) {
  // The draws are taken column 4 first, and 10, 21, 32 and 43 modulo 10 are 0, 1, 2 and 3. Column
  // 1 therefore gets index 3, "Tymto sposobom", and column 4 gets index 0.
  std::vector<int> draws = {10, 21, 32, 43};  // columns 4, 3, 2, 1 get 0, 1, 2, 3
  std::size_t next = 0;
  std::string got = speechgen::sentence([&] { return draws[next++]; });
  EXPECT_EQ(got,
            "Tymto sposobom stabilny kvantitativny vzrast a sfera nasej aktivity "
            "vyzaduje od nas analyzy existujucich financnych a administrativnych podmienok.\n");
  EXPECT_EQ(next, 4u);
}

// The prompt is out before the answer is asked for, and nothing is drawn
// before the announcement.
TEST(Speechgen, RunsTheDialogueInOrder) {
  std::string out;
  std::string seen_at_answer, seen_at_draw;
  auto answer = chars_of(" 2\n");
  int draws = 0;
  cli::Console console(out);
  // Only the first answer call and the first draw record the output. Every draw returns 0, so each
  // sentence uses the first phrase of every column.
  speechgen::run(
      console,
      [&] {
        if (seen_at_answer.empty()) seen_at_answer = out;
        return answer();
      },
      [&] {
        if (draws++ == 0) seen_at_draw = out;
        return 0;
      });
  EXPECT_EQ(seen_at_answer, speechgen::kGreeting);
  const std::string announced =
      std::string(speechgen::kGreeting) + "Vymyslam prejav s 2 vetami.\n\n";
  EXPECT_EQ(seen_at_draw, announced);
  const std::string first_phrases =
      "Na druhej strane realizacia vytycenych planovanych uloh hra zavaznu ulohu pri vytvarani "
      "existujucich financnych a administrativnych podmienok.\n";
  EXPECT_EQ(out, announced + first_phrases + first_phrases);
  // Two sentences of four draws each.
  EXPECT_EQ(draws, 8);
}

}  // namespace
