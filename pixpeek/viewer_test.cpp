/*
 * Tests that drive run_viewer through FakePlatform, which logs each window-system call as a string
 * and replays scripted answers. Each test compares the exact call sequence and the pixels of the
 * pictures handed over. Screens come from files written into a scratch folder. The remaining tests
 * call the command-line, scale-toggle, filter and dialog-choice helpers directly.
 */
#include "pixpeek/viewer.h"

#include <gtest/gtest.h>

#include <deque>
#include <functional>
#include <vector>

#include <sys/stat.h>
#include <unistd.h>

#include "pixpeek/test_screens.h"
#include "testkit/testkit.h"

namespace pixpeek {
namespace {

// A window system that records every call in order and answers each box
// and dialog as the test scripted it.
class FakePlatform final : public Platform {
 public:
  std::vector<std::string> calls;
  std::deque<Answer> answers;              // one per message box, in order
  std::function<void()> on_message_box;    // runs before a box answers
  std::optional<std::string> chosen_file;  // the dialog's result
  std::vector<FileFilter> dialog_filters;
  // Indexed by scale, so entry 0 is unused; with 16 at both scales the palette step asks no
  // question, as kWindowAndPalette expects.
  int mapped[3] = {0, 16, 16};  // entries mapped at scale 1, 2
  // The count a display above 8 bits per pixel reports; read only when a palette step mapped
  // nothing.
  int colours = -1;
  // Indexed by scale like mapped; filled by set_pictures.
  Picture pictures[3];
  int loop_code = 0;

  Answer message_box(const std::string& caption, const std::string& text,
                     Buttons buttons) override {
    const char* kinds[] = {"OK", "OK/Cancel", "Retry/Cancel"};
    calls.push_back("box [" + caption + "] [" + text + "] " + kinds[static_cast<int>(buttons)]);
    if (on_message_box) on_message_box();
    // Once the script runs out, every further box answers kCancel, as closing a box does.
    Answer answer = answers.empty() ? Answer::kCancel : answers.front();
    if (!answers.empty()) answers.pop_front();
    return answer;
  }
  void create_window(const std::string& title) override { calls.push_back("window " + title); }
  int realize_palette(int scale) override {
    calls.push_back("realize " + std::to_string(scale));
    return mapped[scale];
  }
  int display_colours() override {
    calls.push_back("colours");
    return colours;
  }
  std::optional<std::string> choose_file(const std::string& title,
                                         std::span<const FileFilter> filters) override {
    calls.push_back("dialog " + title);
    dialog_filters.assign(filters.begin(), filters.end());
    return chosen_file;
  }
  void set_title(const std::string& title) override { calls.push_back("title " + title); }
  void set_pictures(Picture scale1, Picture scale2) override {
    calls.push_back("pictures");
    pictures[1] = std::move(scale1);
    pictures[2] = std::move(scale2);
  }
  void show() override { calls.push_back("show"); }
  int run_loop() override {
    calls.push_back("loop");
    return loop_code;
  }

  // Row-major lookup in the picture kept for that scale; at() throws on an index past the end.
  std::uint32_t pixel(int scale, int x, int y) const {
    const Picture& p = pictures[scale];
    return p.pixels.at(static_cast<std::size_t>(y * p.width + x));
  }
};

using Calls = std::vector<std::string>;
// How every start-up past the memory step begins: the window is created under the initial ERROR
// status, then both palettes are realised.
const Calls kWindowAndPalette = {"window PixPeek: ERROR", "realize 1", "realize 2"};

Calls concat(Calls a, const Calls& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

// An empty file reads as the pre-fill, and a named path also becomes the display name, so the
// title shows the whole path.
TEST(ViewerStartup, NamedFileShowsInAWindowTitledWithThePathAsTyped) {
  testkit::ScratchDir dir;
  dir.write("my screen.scr", "");
  FakePlatform fake;
  fake.loop_code = 0;
  std::string path = dir.file("my screen.scr");
  EXPECT_EQ(run_viewer(fake, path), 0);
  EXPECT_EQ(fake.calls,
            concat(kWindowAndPalette, {"title PixPeek: " + path, "pictures", "show", "loop"}));
}

// A chosen file's display name is only its part after the last slash, unlike a path from the
// command line.
TEST(ViewerStartup, DialogChoosesTheFileAndTheTitleShowsOnlyItsName) {
  testkit::ScratchDir dir;
  dir.write("shot.zxs", "");
  FakePlatform fake;
  fake.chosen_file = dir.file("shot.zxs");
  EXPECT_EQ(run_viewer(fake, ""), 0);
  EXPECT_EQ(fake.calls,
            concat(kWindowAndPalette, {"dialog PixPeek: Select file", "title PixPeek: shot.zxs",
                                       "pictures", "show", "loop"}));
  ASSERT_EQ(fake.dialog_filters.size(), 2u);
  EXPECT_EQ(fake.dialog_filters[0].name, "ZX Screen files (*.scr,*.zxs)");
  EXPECT_EQ(fake.dialog_filters[0].patterns, "*.scr;*.zxs");
  EXPECT_EQ(fake.dialog_filters[1].name, "All files (*.*)");
  EXPECT_EQ(fake.dialog_filters[1].patterns, "*.*");
}

// The window has been created but is never shown; run_viewer returns nothing.
TEST(ViewerStartup, CancelledDialogEndsStartUpBeforeAnyWindowShows) {
  FakePlatform fake;
  fake.chosen_file = std::nullopt;
  EXPECT_EQ(run_viewer(fake, ""), std::nullopt);
  EXPECT_EQ(fake.calls, concat(kWindowAndPalette, {"dialog PixPeek: Select file"}));
}

// Every failed open shows the same box; the answers Retry then Cancel give two boxes and no
// status.
TEST(ViewerStartup, MissingFileAsksRetryOrCancel) {
  testkit::ScratchDir dir;
  std::string path = dir.file("late.scr");
  std::string box =
      "box [PixPeek: FILE ERROR] [" + path + ": No such file or directory] Retry/Cancel";

  FakePlatform cancel;
  cancel.answers = {Answer::kRetry, Answer::kCancel};
  EXPECT_EQ(run_viewer(cancel, path), std::nullopt);
  EXPECT_EQ(cancel.calls, concat(kWindowAndPalette, {box, box}));

  // Retry after the file has appeared opens it.
  FakePlatform retry;
  retry.answers = {Answer::kRetry};
  // The hook runs while the box is open, so the file exists when Retry loops back to the read.
  retry.on_message_box = [&] { dir.write("late.scr", ""); };
  EXPECT_EQ(run_viewer(retry, path), 0);
  EXPECT_EQ(retry.calls,
            concat(kWindowAndPalette, {box, "title PixPeek: " + path, "pictures", "show", "loop"}));
}

TEST(ViewerStartup, PaletteWarning) {
  const std::string warning =
      "box [PixPeek: PALETTE WARNING] [Cannot create ZX Spectrum pallette,\n"
      "default system palette will be used.] OK/Cancel";
  struct Case {
    int mapped1, mapped2, colours;
    Answer answer;
    Calls calls;
    std::optional<int> status;  // nothing: start-up ended early
  };
  // Trace {0, 16, 256}: scale 1 maps 0, so scale 2 is skipped; 256 is not above 256, so the
  // warning shows, and kOk lets start-up go on to status 0.
  const Case cases[] = {
      // Both realised: no question, whatever the display.
      {16, 16, 256, Answer::kCancel, {"realize 1", "realize 2"}, 0},
      // Scale 1 mapped nothing: scale 2 is not tried.
      {0, 16, 256, Answer::kOk, {"realize 1", "colours", warning}, 0},
      {0, 16, 16, Answer::kCancel, {"realize 1", "colours", warning}, std::nullopt},
      {16, 0, 256, Answer::kCancel, {"realize 1", "realize 2", "colours", warning}, std::nullopt},
      // A negative count (more than 8 bits per pixel) still counts as at
      // most 256 colours.
      {16, 0, -1, Answer::kOk, {"realize 1", "realize 2", "colours", warning}, 0},
      // More than 256 colours: no palette needed.
      {0, 0, 257, Answer::kCancel, {"realize 1", "colours"}, 0},
  };
  testkit::ScratchDir dir;
  dir.write("s.scr", "");
  for (const Case& c : cases) {
    FakePlatform fake;
    fake.mapped[1] = c.mapped1;
    fake.mapped[2] = c.mapped2;
    fake.colours = c.colours;
    fake.answers = {c.answer};
    EXPECT_EQ(run_viewer(fake, dir.file("s.scr")), c.status) << c.mapped1 << " " << c.mapped2;
    // A case that continues past the palette step adds the usual title, pictures, show and loop.
    Calls want = concat({"window PixPeek: ERROR"}, c.calls);
    if (c.status == 0)
      want = concat(want, {"title PixPeek: " + dir.file("s.scr"), "pictures", "show", "loop"});
    EXPECT_EQ(fake.calls, want) << c.mapped1 << " " << c.mapped2 << " " << c.colours;
  }
}

// The null resource throws bad_alloc on the first buffer, so the box comes before the window
// exists and the caption still reads ERROR.
TEST(ViewerStartup, NoMemoryShowsTheMessageAndNothingElse) {
  FakePlatform fake;
  EXPECT_EQ(run_viewer(fake, "any.scr", std::pmr::null_memory_resource()), std::nullopt);
  EXPECT_EQ(fake.calls, Calls{"box [PixPeek: ERROR] [Not enough memory !] OK"});
}

TEST(ViewerStartup, LoopCodeIsTheExitStatus) {
  testkit::ScratchDir dir;
  dir.write("s.scr", "");
  FakePlatform fake;
  fake.loop_code = 7;
  EXPECT_EQ(run_viewer(fake, dir.file("s.scr")), 7);
}

// cells_screen's hand-worked colours: 0xC3 is the normal level 195 and 0xFF the bright level.
TEST(ViewerPictures, ColoursAtBothScales) {
  testkit::ScratchDir dir;
  dir.write("cells.scr", cells_screen());
  FakePlatform fake;
  ASSERT_EQ(run_viewer(fake, dir.file("cells.scr")), 0);
  ASSERT_EQ(fake.pictures[1].width, 256);
  ASSERT_EQ(fake.pictures[1].height, 192);
  ASSERT_EQ(fake.pictures[2].width, 512);
  ASSERT_EQ(fake.pictures[2].height, 384);

  struct Case {
    int x, y;
    std::uint32_t rgb;
  };
  // (8,0) is cell 1's blue paper, (15,0) its red ink; (16,0) and (0,8) are pre-fill paper, and
  // (255,191) is ink from the file's last bitmap byte.
  const Case single[] = {{0, 0, 0xFFFFFF}, {1, 0, 0x000000},     {7, 7, 0x000000},
                         {8, 0, 0x0000C3}, {15, 0, 0xC30000},    {16, 0, 0xC3C3C3},
                         {0, 8, 0xC3C3C3}, {255, 191, 0x000000}, {254, 191, 0xC3C3C3}};
  for (const Case& c : single) {
    EXPECT_EQ(fake.pixel(1, c.x, c.y), c.rgb) << c.x << "," << c.y;
    // At scale 2 each pixel is a block of 2 x 2.
    for (int dy : {0, 1})
      for (int dx : {0, 1})
        EXPECT_EQ(fake.pixel(2, 2 * c.x + dx, 2 * c.y + dy), c.rgb)
            << "scale 2: " << c.x << "," << c.y;
  }
}

// With no bytes read, every cell keeps the pre-fill and every pixel is white paper at 195.
TEST(ViewerPictures, EmptyFileIsWhitePaperEverywhere) {
  testkit::ScratchDir dir;
  dir.write("empty.scr", "");
  FakePlatform fake;
  ASSERT_EQ(run_viewer(fake, dir.file("empty.scr")), 0);
  for (int scale : {1, 2}) {
    const auto& pixels = fake.pictures[scale].pixels;
    // 256 x 192 pixels at scale 1 and four times as many at scale 2.
    ASSERT_EQ(pixels.size(), 256u * 192u * scale * scale);
    EXPECT_EQ(std::count(pixels.begin(), pixels.end(), 0xC3C3C3u),
              static_cast<long>(pixels.size()));
  }
}

TEST(CommandLine, PathIsTheRestAfterTheProgramName) {
  struct Case {
    std::string_view line, path;
  };
  // The first word is the program name unless it starts with a quote; only the blanks right after
  // it are skipped.
  const Case cases[] = {
      {"PixPeek a.scr", "a.scr"},
      {"  \tPixPeek \t  a b.scr ", "a b.scr "},  // inner and trailing blanks stay
      {"PixPeek \"a.scr\"", "\"a.scr\""},        // quotes stay part of the path
      {"\"/opt/my tools/PixPeek\"  x.scr", "x.scr"},
      {"\"PixPeek\"x.scr", "x.scr"},  // a quoted name ends at its quote
      {"\"PixPeek x.scr", ""},        // an unclosed quote takes the whole line
      {"PixPeek", ""},
      {"PixPeek   ", ""},
      {"", ""},
  };
  for (const Case& c : cases)
    EXPECT_EQ(command_line_path(c.line), c.path) << testing::PrintToString(c.line);
}

TEST(CommandLine, ArgumentsJoinedBySingleSpaces) {
  struct Case {
    std::vector<const char*> args;
    std::string_view line, path;
  };
  // Each line is built by raw_command_line and then parsed back, checking that the two agree.
  const Case cases[] = {
      {{"PixPeek", "my", "screen.scr"}, "PixPeek my screen.scr", "my screen.scr"},
      {{"/opt/my tools/PixPeek", "a.scr"}, "\"/opt/my tools/PixPeek\" a.scr", "a.scr"},
      {{"Pix\"Peek", "a.scr"}, "PixPeek a.scr", "a.scr"},
      {{"PixPeek", "a b.scr"}, "PixPeek a b.scr", "a b.scr"},
      {{"PixPeek", ""}, "PixPeek ", ""},
      {{"PixPeek"}, "PixPeek", ""},
  };
  for (const Case& c : cases) {
    std::string line = raw_command_line(c.args);
    EXPECT_EQ(line, c.line);
    EXPECT_EQ(command_line_path(line), c.path) << line;
  }
}

TEST(ScaleToggle, SizesAndTopLeftClamping) {
  struct Case {
    int scale, left, top;
    Placement want;
  };
  // The next scale is 3 - scale, so 1 and 2 swap; only negative corners move, to 0.
  const Case cases[] = {
      {1, 100, 50, {2, 100, 50, 512, 384}},   {2, 100, 50, {1, 100, 50, 256, 192}},
      {1, -40, 30, {2, 0, 30, 512, 384}},     {2, 20, -5, {1, 20, 0, 256, 192}},
      {1, 900, 700, {2, 900, 700, 512, 384}},  // only the left and top edges are clamped
  };
  for (const Case& c : cases) {
    Placement got = toggle_scale(c.scale, c.left, c.top);
    EXPECT_EQ(got.scale, c.want.scale);
    EXPECT_EQ(got.left, c.want.left) << c.left;
    EXPECT_EQ(got.top, c.want.top) << c.top;
    EXPECT_EQ(got.width, c.want.width);
    EXPECT_EQ(got.height, c.want.height);
  }
}

TEST(DialogFilters, PatternsMatchInEitherCase) {
  EXPECT_EQ(filter_globs("*.scr;*.zxs"),
            (std::vector<std::string>{"*.[sS][cC][rR]", "*.[zZ][xX][sS]"}));
  EXPECT_EQ(filter_globs("*.*"), std::vector<std::string>{"*"});
  // The empty pattern between ";;" is skipped, digits and '?' are copied as they are, and 'Z' gets
  // both cases.
  EXPECT_EQ(filter_globs("a1?;;*.Z80"), (std::vector<std::string>{"[aA]1?", "*.[zZ]80"}));
}

// What the dialog may hand back: anything that exists and is not a folder,
// even an empty file or a link to a file. A typed name of a missing file or
// of a file in a missing folder keeps the dialog open with a note saying
// why; a folder is gone into.
TEST(DialogChoice, OnlyAnExistingFileCanBeChosen) {
  testkit::ScratchDir dir;
  dir.write("screen.scr", cells_screen());
  dir.write("empty.scr", "");
  // A folder named like a screen file must still be refused with EISDIR.
  ASSERT_EQ(mkdir(dir.file("folder.scr").c_str(), 0755), 0);
  ASSERT_EQ(symlink("screen.scr", dir.file("link.scr").c_str()), 0);
  // stat follows links, so a dangling link fails like a missing file and a link to a folder counts
  // as a folder.
  ASSERT_EQ(symlink("gone.scr", dir.file("dangling.scr").c_str()), 0);
  ASSERT_EQ(symlink("folder.scr", dir.file("folder-link").c_str()), 0);
  struct Case {
    std::string_view name;
    bool want;
    std::string_view note;
  };
  const Case cases[] = {{"screen.scr", true, ""},
                        {"empty.scr", true, ""},
                        {"link.scr", true, ""},
                        {"missing.scr", false, "missing.scr: No such file or directory"},
                        {"gone/screen.scr", false, "screen.scr: No such file or directory"},
                        {"folder.scr", false, "folder.scr: Is a directory"},
                        {"dangling.scr", false, "dangling.scr: No such file or directory"},
                        {"folder-link", false, "folder-link: Is a directory"},
                        {"screen.scr/x", false, "x: Not a directory"}};
  for (const Case& c : cases) {
    // -1 shows that a successful check overwrites the error with 0.
    int error = -1;
    EXPECT_EQ(is_existing_file(dir.file(c.name), &error), c.want) << c.name;
    if (c.want) {
      EXPECT_EQ(error, 0) << c.name;
    } else {
      // The note names only the last path part, so "gone/screen.scr" reports "screen.scr".
      EXPECT_EQ(missing_file_note(dir.file(c.name), error), c.note) << c.name;
    }
  }
}

}  // namespace
}  // namespace pixpeek
