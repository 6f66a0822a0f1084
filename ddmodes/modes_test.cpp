#include "ddmodes/modes.h"

#include <gtest/gtest.h>

#include <vector>

#include "ddmodes/x11_logic.h"

namespace ddmodes {
namespace {

// A display with a fixed mode list and scripted results; it records the
// calls so a test can see what the run asked for, and in which order.
class FakeSource final : public ModeSource {
 public:
  std::vector<Mode> modes;
  std::size_t fail_after = SIZE_MAX;  // enumeration fails after this many modes
  std::uint32_t create_result = kOk;
  std::uint32_t enumerate_result = 0x80004005;
  std::uint32_t release_result = kOk;
  std::string calls;

  std::uint32_t create() override {
    calls += "create ";
    return create_result;
  }
  std::uint32_t enumerate(const ModeCallback& on_mode) override {
    calls += "enumerate ";
    for (std::size_t i = 0; i < modes.size(); ++i) {
      if (i == fail_after) return enumerate_result;
      on_mode(modes[i]);
    }
    return fail_after == modes.size() ? enumerate_result : kOk;
  }
  std::uint32_t release() override {
    calls += "release ";
    return release_result;
  }
  std::string note;
  std::string create_failure_note() const override { return note; }
};

struct Outcome {
  std::string text;
  std::string notes;
  Ending ending;
};

Outcome run_fake(FakeSource& source) {
  Outcome outcome{"", "", Ending::kListed};
  cli::Console out(outcome.text), notes(outcome.notes);
  outcome.ending = run(source, out, notes);
  return outcome;
}

const std::string kTitleText = "\nTrevik: List of DirectDraw modes:\n\n";

TEST(ModeLine, ColumnsAndAlignment) {
  struct Case {
    Mode mode;
    const char* line;
  };
  const Case cases[] = {
      {{640, 480, 32, 60}, "   640 x 480     32 bpp    60 Hz\n"},
      {{800, 600, 8, 0}, "   800 x 600      8 bpp     0 Hz\n"},
      // Numbers wider than their columns push the line out instead of
      // being cut.
      {{4294967295u, 1234567, 1024, 123456}, "4294967295 x 1234567 1024 bpp 123456 Hz\n"},
  };
  for (const Case& c : cases) EXPECT_EQ(format_mode(c.mode), c.line);
}

TEST(ModeList, LinesReportsCallsAndStatus) {
  struct Case {
    const char* what;
    std::vector<Mode> modes;
    std::size_t fail_after;  // enumeration fails after this many modes
    std::uint32_t create_result, release_result;
    std::string text;
    std::string calls;
    Ending ending;
    std::string notes = "";
  };
  const Case cases[] = {
      {"modes in the order reported",
       {{1024, 768, 32, 75}, {640, 480, 32, 60}, {1024, 768, 32, 60}},
       SIZE_MAX,
       kOk,
       kOk,
       "  1024 x 768     32 bpp    75 Hz\n"
       "   640 x 480     32 bpp    60 Hz\n"
       "  1024 x 768     32 bpp    60 Hz\n",
       "create enumerate release ",
       Ending::kListed},
      {"no modes", {}, SIZE_MAX, kOk, kOk, "", "create enumerate release ", Ending::kListed},
      // The line that came before the failure stays, the error follows,
      // and the display is still released.
      {"enumeration and release fail",
       {{320, 200, 8, 70}, {640, 480, 8, 60}},
       1,
       kOk,
       3,
       "   320 x 200      8 bpp    70 Hz\n"
       "Error: EnumDisplayModes returns 2147500037 0x80004005\n"
       "Error: Release returns 3 0x3\n",
       "create enumerate release ",
       Ending::kListed},
      {"creation fails: no further call",
       {{640, 480, 32, 60}},
       SIZE_MAX,
       0x8876017c,
       kOk,
       "Error: DirectDrawCreate returns 2289435004 0x8876017C\n",
       "create ",
       Ending::kNoDisplay,
       "the source's note\n"},
  };
  for (const Case& c : cases) {
    FakeSource source;
    source.modes = c.modes;
    source.fail_after = c.fail_after;
    source.create_result = c.create_result;
    source.release_result = c.release_result;
    // Every source has a note; only a failed creation may pass it on.
    source.note = "the source's note\n";
    Outcome got = run_fake(source);
    EXPECT_EQ(got.text, kTitleText + c.text) << c.what;
    EXPECT_EQ(got.ending, c.ending) << c.what;
    EXPECT_EQ(source.calls, c.calls) << c.what;
    EXPECT_EQ(got.notes, c.notes) << c.what;
  }
}

TEST(CreateFailureNote, NamesTheDisplayOrSaysItIsNotSet) {
  struct Case {
    std::uint32_t result;
    std::string_view display;
    std::string note;
  };
  const Case cases[] = {
      {kNoDisplay, "", "ddmodes: cannot open the display: DISPLAY is not set\n"},
      {kNoDisplay, ":7", "ddmodes: cannot open the display :7\n"},
      {kNoDisplay, "host.example:0.1", "ddmodes: cannot open the display host.example:0.1\n"},
      // printf directives in a name are the name's characters.
      {kNoDisplay, "%s%n", "ddmodes: cannot open the display %s%n\n"},
      {kNoRandr, ":1", "ddmodes: the display :1 lacks RandR 1.2, which lists its modes\n"},
      {kOk, ":1", ""},
      {99, ":1", ""},
  };
  for (const Case& c : cases)
    EXPECT_EQ(create_failure_note(c.result, c.display), c.note) << c.result << " " << c.display;
}

TEST(RefreshRate, FromTimings) {
  struct Case {
    std::uint64_t dot_clock;
    std::uint32_t h_total, v_total;
    bool double_scan, interlace;
    std::uint32_t hz;
  };
  const Case cases[] = {
      {25175000, 800, 525, false, false, 60},     // 59.94 rounds up
      {148500000, 2200, 1125, false, false, 60},  // exactly 60
      {74250000, 2200, 1125, false, true, 60},    // interlaced: fields per second
      {25175000, 800, 525, true, false, 30},      // every line drawn twice
      {31500000, 832, 520, false, false, 73},     // 72.81
      {0, 800, 525, false, false, 0},             // no clock
      {25175000, 0, 525, false, false, 0},        // no timings at all
      {25175000, 800, 0, false, false, 0},
  };
  for (const Case& c : cases)
    EXPECT_EQ(refresh_rate(c.dot_clock, c.h_total, c.v_total, c.double_scan, c.interlace), c.hz)
        << c.dot_clock << " " << c.h_total << " " << c.v_total;
}

}  // namespace
}  // namespace ddmodes
