#include "pixpeek/viewer.h"

#include <algorithm>
#include <cerrno>
#include <new>
#include <vector>

#include <sys/stat.h>

#include "cli/syserr.h"

namespace pixpeek {
namespace {

bool is_blank(char c) { return c == ' ' || c == '\t'; }

std::size_t skip_blanks(std::string_view text, std::size_t at) {
  while (at < text.size() && is_blank(text[at])) ++at;
  return at;
}

// The buffers the viewer needs until its pictures are ready. They come
// from one memory resource so that running short of memory is a path the
// viewer reports instead of a crash.
struct Buffers {
  explicit Buffers(std::pmr::memory_resource* memory)
      : path(memory),
        display_name(memory),
        message(memory),
        screen(1, memory),
        picture(kPictureSize, memory) {
    path.reserve(kTextBufferSize);
    display_name.reserve(kTextBufferSize);
    message.reserve(kTextBufferSize);
  }
  std::pmr::string path;
  std::pmr::string display_name;
  std::pmr::string message;
  std::pmr::vector<zxscreen::Screen> screen;
  std::pmr::vector<std::uint8_t> picture;
};

class Startup {
 public:
  explicit Startup(Platform& platform) : platform_(platform) {}

  std::optional<int> run(std::string_view path, std::pmr::memory_resource* memory);

 private:
  std::string caption() const { return std::string(kCaptionPrefix) + status_; }
  Answer warn(std::string_view text, Buttons buttons) {
    return platform_.message_box(caption(), std::string(text), buttons);
  }
  bool palette_accepted();
  bool load(Buffers& buffers);

  Platform& platform_;
  std::string status_{kStatusError};
};

// The palette warning only matters on a display of at most 256 colours;
// a display that reports a negative count has more than 8 bits per pixel
// but counts as such too, since the count is compared as a signed number.
bool Startup::palette_accepted() {
  int mapped = platform_.realize_palette(1);
  if (mapped > 0) mapped = platform_.realize_palette(2);
  if (mapped > 0 || platform_.display_colours() > 256) return true;
  status_ = kStatusPaletteWarning;
  return warn(kPaletteText, Buttons::kOkCancel) == Answer::kOk;
}

// Asks for a file when none was named, then reads it, asking again on
// every failure to open for as long as the answer is Retry. A read that
// fails after the open leaves the pre-fill, which is no error.
bool Startup::load(Buffers& buffers) {
  if (buffers.path.empty()) {
    status_ = kStatusSelectFile;
    std::optional<std::string> chosen = platform_.choose_file(caption(), kFileFilters);
    if (!chosen || chosen->empty()) return false;
    buffers.path = *chosen;
    buffers.display_name = file_name(*chosen);
  }
  status_ = kStatusFileError;
  for (;;) {
    zxscreen::ReadOutcome read =
        zxscreen::zx_read_screen(std::string(buffers.path), buffers.screen.front());
    if (read.failure != zxscreen::ReadFailure::kOpen) return true;
    buffers.message.assign(std::string_view(cli::system_message(buffers.path, read.error)));
    if (warn(buffers.message, Buttons::kRetryCancel) != Answer::kRetry) return false;
  }
}

std::optional<int> Startup::run(std::string_view path, std::pmr::memory_resource* memory) {
  std::optional<Buffers> buffers;
  try {
    buffers.emplace(memory);
  } catch (const std::bad_alloc&) {
    warn(kNoMemoryText, Buttons::kOk);
    return std::nullopt;
  }
  platform_.create_window(caption());
  if (!palette_accepted()) return std::nullopt;
  buffers->path = path;
  buffers->display_name = path;
  if (!load(*buffers)) return std::nullopt;

  status_.clear();
  platform_.set_title(caption() + std::string(buffers->display_name));
  zxscreen::zx_render_4bit(buffers->screen.front(), zxscreen::kNormal, buffers->picture,
                           kPictureStride, 0);
  platform_.set_pictures(draw_4bit(buffers->picture, 1), draw_4bit(buffers->picture, 2));
  // From here on only the two prepared pictures are needed.
  buffers.reset();
  platform_.show();
  return platform_.run_loop();
}

}  // namespace

std::string command_line_path(std::string_view command_line) {
  std::size_t at = skip_blanks(command_line, 0);
  if (at < command_line.size() && command_line[at] == '"') {
    std::size_t close = command_line.find('"', at + 1);
    at = close == std::string_view::npos ? command_line.size() : close + 1;
  } else {
    while (at < command_line.size() && !is_blank(command_line[at])) ++at;
  }
  return std::string(command_line.substr(skip_blanks(command_line, at)));
}

std::string raw_command_line(std::span<const char* const> args) {
  std::string line;
  if (args.empty()) return line;
  std::string_view program = args[0];
  // Quotes cannot be part of a program name on the command line, so the
  // name is taken without them and quoted as a whole when it has blanks.
  std::string name;
  std::remove_copy(program.begin(), program.end(), std::back_inserter(name), '"');
  bool quote = name.empty() || std::any_of(name.begin(), name.end(), is_blank);
  line = quote ? "\"" + name + "\"" : name;
  for (const char* arg : args.subspan(1)) {
    line += ' ';
    line += arg;
  }
  return line;
}

std::string_view file_name(std::string_view path) {
  std::size_t slash = path.rfind('/');
  return slash == std::string_view::npos ? path : path.substr(slash + 1);
}

bool is_existing_file(const std::string& path, int* error) {
  struct stat info {};
  int reason = 0;
  if (stat(path.c_str(), &info) != 0)
    reason = errno;
  else if (S_ISDIR(info.st_mode))
    reason = EISDIR;
  if (error) *error = reason;
  return reason == 0;
}

std::string missing_file_note(std::string_view path, int error) {
  return cli::system_message(file_name(path), error);
}

std::optional<int> run_viewer(Platform& platform, std::string_view path,
                              std::pmr::memory_resource* memory) {
  return Startup(platform).run(path, memory);
}

Placement toggle_scale(int scale, int left, int top) {
  int next = 3 - scale;
  return {next, std::max(left, 0), std::max(top, 0), zxscreen::kWidth * next,
          zxscreen::kHeight * next};
}

std::vector<std::string> filter_globs(std::string_view patterns) {
  std::vector<std::string> globs;
  while (!patterns.empty()) {
    std::size_t end = std::min(patterns.find(';'), patterns.size());
    std::string_view pattern = patterns.substr(0, end);
    patterns.remove_prefix(std::min(end + 1, patterns.size()));
    if (pattern.empty()) continue;
    if (pattern == "*.*") {
      globs.emplace_back("*");  // every file, with or without an extension
      continue;
    }
    std::string glob;
    for (char c : pattern) {
      char lower = static_cast<char>(c | 0x20);
      if (lower >= 'a' && lower <= 'z') {
        glob += '[';
        glob += lower;
        glob += static_cast<char>(lower & ~0x20);
        glob += ']';
      } else {
        glob += c;
      }
    }
    globs.push_back(glob);
  }
  return globs;
}

}  // namespace pixpeek
