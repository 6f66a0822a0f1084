// PixPeek: shows one screen file in a small window at single or double
// size. This is the viewer without any window system: the command line,
// the start-up steps with their captions, messages and answers, and the
// scale toggle. The window system sits behind Platform, so a scripted fake
// drives every step in tests and the GTK window is a thin layer.
#pragma once

#include <array>
#include <memory_resource>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "pixpeek/picture.h"

namespace pixpeek {

/// Every message box's caption and the dialog's title is this prefix and
/// the status word of the start-up step that shows it.
inline constexpr std::string_view kCaptionPrefix = "PixPeek: ";
inline constexpr std::string_view kStatusError = "ERROR";
inline constexpr std::string_view kStatusPaletteWarning = "PALETTE WARNING";
inline constexpr std::string_view kStatusSelectFile = "Select file";
inline constexpr std::string_view kStatusFileError = "FILE ERROR";

inline constexpr std::string_view kNoMemoryText = "Not enough memory !";
inline constexpr std::string_view kPaletteText =
    "Cannot create ZX Spectrum pallette,\ndefault system palette will be used.";
/// Printed on stderr when there is no display to show anything on.
inline constexpr std::string_view kNoDisplayText = "PixPeek: cannot open the display\n";

/// A file-dialog filter: its name and its patterns, separated by ";".
struct FileFilter {
  std::string_view name;
  std::string_view patterns;
};
/// The dialog's filters in the order shown; the first one is selected.
inline constexpr std::array<FileFilter, 2> kFileFilters = {{
    {"ZX Screen files (*.scr,*.zxs)", "*.scr;*.zxs"},
    {"All files (*.*)", "*.*"},
}};

/// The sizes of the text buffers the viewer obtains at start. Longer paths
/// are not cut: the strings grow.
inline constexpr std::size_t kTextBufferSize = 512;

enum class Buttons { kOk, kOkCancel, kRetryCancel };
/// Closing a box without pressing a button answers kCancel.
enum class Answer { kOk, kCancel, kRetry };

/// The window system, by the roles the viewer needs. All calls come from
/// run_viewer, in the order of its start-up steps.
class Platform {
 public:
  virtual ~Platform() = default;
  /// A warning box without an owner window.
  virtual Answer message_box(const std::string& caption, const std::string& text,
                             Buttons buttons) = 0;
  /// Creates the viewer window, still hidden: fixed size, client area
  /// 256 x 192, with its two off-screen pictures.
  virtual void create_window(const std::string& title) = 0;
  /// Realises the 16 window colours for the off-screen picture of `scale`;
  /// the number of entries mapped (0: none).
  virtual int realize_palette(int scale) = 0;
  /// The display's number of colours; negative above 8 bits per pixel.
  virtual int display_colours() = 0;
  /// The open-file dialog; the chosen file's full path, or nothing when it
  /// was cancelled or failed. Only existing files can be chosen.
  virtual std::optional<std::string> choose_file(const std::string& title,
                                                 std::span<const FileFilter> filters) = 0;
  virtual void set_title(const std::string& title) = 0;
  /// Takes the prepared pictures at scale 1 and 2; painting only copies them.
  virtual void set_pictures(Picture scale1, Picture scale2) = 0;
  /// Shows the window and paints it at once.
  virtual void show() = 0;
  /// Runs until the window is closed; the code it ended with.
  virtual int run_loop() = 0;
};

/// The path that the raw command line names: after the program name (up
/// to the next blank, or in quotes) and the blanks after it, the rest,
/// unchanged. Empty when no file was named.
std::string command_line_path(std::string_view command_line);

/// The raw command line of a run started with `args` (program name
/// first): the arguments joined by single spaces, so an unquoted path with
/// spaces still names one file. A program name with blanks is quoted.
std::string raw_command_line(std::span<const char* const> args);

/// The file's name without its folder.
std::string_view file_name(std::string_view path);

/// Whether the dialog may return `path`: it names something that exists
/// and is not a folder (a typed name need not). When not, `*error` (if
/// given) gets the reason: the system's error, or EISDIR for a folder.
bool is_existing_file(const std::string& path, int* error = nullptr);

/// What the dialog tells the user about a typed name it cannot take: the
/// name without its folder, ": " and the system's text for `error`.
std::string missing_file_note(std::string_view path, int error);

/// Start-up, then the window's run. `path` is the command-line path
/// (empty: ask with the dialog); buffers come from `memory`. The loop's
/// code once the window closes; nothing when start-up ends early (no
/// memory, the palette refused, no file chosen).
std::optional<int> run_viewer(Platform& platform, std::string_view path,
                              std::pmr::memory_resource* memory = std::pmr::new_delete_resource());

/// Where the window goes on a right click: the other scale, the same top
/// left corner pulled onto the screen when it was off to the left or top,
/// and the client size of the new scale.
struct Placement {
  int scale;
  int left;
  int top;
  int width;
  int height;
};
Placement toggle_scale(int scale, int left, int top);

/// The dialog patterns for one filter's pattern list: one glob per
/// pattern, letters matching in either case, and "*.*" meaning every file
/// as it does in the dialog's filter texts.
std::vector<std::string> filter_globs(std::string_view patterns);

}  // namespace pixpeek
