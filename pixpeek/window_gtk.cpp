// The only file that talks to GTK. It paints the prepared pictures and
// moves and sizes the window on a right click; everything else is decided
// by the viewer's core.
#include "pixpeek/window_gtk.h"

#include <gtk/gtk.h>

#include <algorithm>
#include <array>
#include <clocale>
#include <cstring>
#include <memory>
#include <string>

namespace pixpeek {
namespace {

struct GFreeDeleter {
  void operator()(void* data) const { g_free(data); }
};
using GText = std::unique_ptr<char, GFreeDeleter>;

// GTK takes UTF-8 texts; a path in another encoding is shown with its
// invalid bytes replaced rather than not at all.
std::string displayable(const std::string& text) {
  if (g_utf8_validate(text.data(), static_cast<gssize>(text.size()), nullptr)) return text;
  GText valid(g_utf8_make_valid(text.data(), static_cast<gssize>(text.size())));
  return valid.get();
}

// The part of the screen a window may cover (without the desktop's panels),
// on the monitor the window goes to.
GdkRectangle work_area() {
  GdkRectangle area{0, 0, 1024, 768};
  GdkDisplay* display = gdk_display_get_default();
  GdkMonitor* monitor = display ? gdk_display_get_primary_monitor(display) : nullptr;
  if (!monitor && display) monitor = gdk_display_get_monitor(display, 0);
  if (monitor) gdk_monitor_get_workarea(monitor, &area);
  return area;
}

// A window never grows past the work area, whatever size it asks for
// (the file dialog asks for one from the font size that need not fit a
// small screen), so its buttons stay on the screen.
void fit_on_screen(GtkWindow* window) {
  const GdkRectangle area = work_area();
  GdkGeometry hints{};
  hints.max_width = area.width;
  hints.max_height = area.height;
  gtk_window_set_geometry_hints(window, nullptr, &hints, GDK_HINT_MAX_SIZE);
  gtk_window_set_position(window, GTK_WIN_POS_CENTER);
}

struct SurfaceDeleter {
  void operator()(cairo_surface_t* surface) const { cairo_surface_destroy(surface); }
};
using Surface = std::unique_ptr<cairo_surface_t, SurfaceDeleter>;

struct WidgetDestroyer {
  void operator()(GtkWidget* widget) const { gtk_widget_destroy(widget); }
};
using Dialog = std::unique_ptr<GtkWidget, WidgetDestroyer>;

// A copy of the picture in a surface the window can paint from directly.
Surface make_surface(const Picture& picture) {
  Surface surface(cairo_image_surface_create(CAIRO_FORMAT_RGB24, picture.width, picture.height));
  cairo_surface_flush(surface.get());
  unsigned char* data = cairo_image_surface_get_data(surface.get());
  int stride = cairo_image_surface_get_stride(surface.get());
  auto row_bytes = static_cast<std::size_t>(picture.width) * sizeof(std::uint32_t);
  for (int y = 0; data && y < picture.height; ++y)
    std::memcpy(
        data + static_cast<std::ptrdiff_t>(y) * stride,
        &picture.pixels[static_cast<std::size_t>(y) * static_cast<std::size_t>(picture.width)],
        row_bytes);
  cairo_surface_mark_dirty(surface.get());
  return surface;
}

// A modal box without an owner window: the theme's warning icon beside
// the text. GTK's message dialog no longer shows an icon for its message
// type, so the box is laid out here.
Dialog warning_box(const std::string& caption, const std::string& text) {
  Dialog box(gtk_dialog_new());
  GtkWindow* window = GTK_WINDOW(box.get());
  gtk_window_set_title(window, displayable(caption).c_str());
  gtk_window_set_modal(window, TRUE);
  gtk_window_set_resizable(window, FALSE);
  GtkWidget* row = gtk_box_new(GTK_ORIENTATION_HORIZONTAL, 12);
  gtk_container_set_border_width(GTK_CONTAINER(row), 12);
  GtkWidget* icon = gtk_image_new_from_icon_name("dialog-warning", GTK_ICON_SIZE_DIALOG);
  gtk_widget_set_valign(icon, GTK_ALIGN_START);
  gtk_box_pack_start(GTK_BOX(row), icon, FALSE, FALSE, 0);
  // A long path wraps anywhere rather than widening the box off the screen.
  GtkWidget* label = gtk_label_new(displayable(text).c_str());
  gtk_label_set_xalign(GTK_LABEL(label), 0);
  gtk_label_set_line_wrap(GTK_LABEL(label), TRUE);
  gtk_label_set_line_wrap_mode(GTK_LABEL(label), PANGO_WRAP_WORD_CHAR);
  gtk_label_set_max_width_chars(GTK_LABEL(label), 60);
  // A text too long for the screen scrolls inside the box, which keeps room
  // for its title bar and buttons (about 160 pixels with the margins).
  GtkWidget* scroller = gtk_scrolled_window_new(nullptr, nullptr);
  gtk_scrolled_window_set_policy(GTK_SCROLLED_WINDOW(scroller), GTK_POLICY_NEVER,
                                 GTK_POLICY_AUTOMATIC);
  gtk_scrolled_window_set_propagate_natural_width(GTK_SCROLLED_WINDOW(scroller), TRUE);
  gtk_scrolled_window_set_propagate_natural_height(GTK_SCROLLED_WINDOW(scroller), TRUE);
  gtk_scrolled_window_set_max_content_height(GTK_SCROLLED_WINDOW(scroller),
                                             std::max(work_area().height - 160, 48));
  gtk_container_add(GTK_CONTAINER(scroller), label);
  gtk_box_pack_start(GTK_BOX(row), scroller, TRUE, TRUE, 0);
  gtk_box_pack_start(GTK_BOX(gtk_dialog_get_content_area(GTK_DIALOG(box.get()))), row, TRUE, TRUE,
                     0);
  gtk_widget_show_all(row);
  fit_on_screen(window);
  return box;
}

struct LoopDeleter {
  void operator()(GMainLoop* loop) const { g_main_loop_unref(loop); }
};

// The dialog's note on a typed name it cannot open: the warning icon and a
// line of text, hidden until there is something to say.
struct Note {
  GtkWidget* holder;  // what the chooser shows, always
  GtkWidget* row;     // the note itself, shown only with something in it
  GtkWidget* text;
};

Note make_note() {
  Note note;
  // The chooser shows whatever it is given, so the note sits inside a
  // holder of its own and keeps its own visibility.
  note.holder = gtk_box_new(GTK_ORIENTATION_HORIZONTAL, 0);
  note.row = gtk_box_new(GTK_ORIENTATION_HORIZONTAL, 6);
  GtkWidget* icon = gtk_image_new_from_icon_name("dialog-warning", GTK_ICON_SIZE_LARGE_TOOLBAR);
  note.text = gtk_label_new("");
  gtk_label_set_ellipsize(GTK_LABEL(note.text), PANGO_ELLIPSIZE_MIDDLE);
  gtk_label_set_xalign(GTK_LABEL(note.text), 0);
  gtk_box_pack_start(GTK_BOX(note.row), icon, FALSE, FALSE, 0);
  gtk_box_pack_start(GTK_BOX(note.row), note.text, TRUE, TRUE, 0);
  gtk_box_pack_start(GTK_BOX(note.holder), note.row, TRUE, TRUE, 0);
  gtk_widget_show(icon);
  gtk_widget_show(note.text);
  gtk_widget_set_no_show_all(note.row, TRUE);
  gtk_widget_show(note.holder);
  return note;
}

// The file dialog's Open answer: a response of the viewer's own rather
// than GTK's accept response, so that the chooser leaves deciding what Open
// means to the viewer and adds nothing to the recently-used list (with the
// list switched off, an addition would have the shared list rewritten empty).
constexpr gint kOpenResponse = 1;

// The entry for a typed name when it has the dialog's focus; not the
// search entry, where Enter starts a search.
GtkEntry* focused_name_entry(GtkWidget* dialog) {
  GtkWidget* focus = gtk_window_get_focus(GTK_WINDOW(dialog));
  return GTK_IS_ENTRY(focus) && !GTK_IS_SEARCH_ENTRY(focus) ? GTK_ENTRY(focus) : nullptr;
}

// Enter in the name entry answers Open at once, with the name as it stands.
// Through the default button the answer would come a moment later, after
// the entry may have completed the name further (into a folder's only file).
gboolean on_dialog_key(GtkWidget* dialog, GdkEventKey* event, gpointer) {
  bool enter = event->keyval == GDK_KEY_Return || event->keyval == GDK_KEY_KP_Enter ||
               event->keyval == GDK_KEY_ISO_Enter;
  if (!enter || !focused_name_entry(dialog)) return FALSE;
  gtk_dialog_response(GTK_DIALOG(dialog), kOpenResponse);
  return TRUE;
}

// The dialog's filters in the order given, the first one selected.
void add_filters(GtkFileChooser* chooser, std::span<const FileFilter> filters) {
  for (const FileFilter& filter : filters) {
    GtkFileFilter* gtk_filter = gtk_file_filter_new();
    gtk_file_filter_set_name(gtk_filter, std::string(filter.name).c_str());
    for (const std::string& glob : filter_globs(filter.patterns))
      gtk_file_filter_add_pattern(gtk_filter, glob.c_str());
    gtk_file_chooser_add_filter(chooser, gtk_filter);  // the chooser owns it now
    if (&filter == &filters.front()) gtk_file_chooser_set_filter(chooser, gtk_filter);
  }
}

class GtkPlatform final : public Platform {
 public:
  ~GtkPlatform() override {
    if (window_) gtk_widget_destroy(window_);
  }

  Answer message_box(const std::string& caption, const std::string& text,
                     Buttons buttons) override {
    Dialog box(warning_box(caption, text));
    if (buttons == Buttons::kRetryCancel) {
      gtk_dialog_add_buttons(GTK_DIALOG(box.get()), "_Retry", GTK_RESPONSE_ACCEPT, "_Cancel",
                             GTK_RESPONSE_CANCEL, nullptr);
    } else {
      gtk_dialog_add_button(GTK_DIALOG(box.get()), "_OK", GTK_RESPONSE_OK);
      if (buttons == Buttons::kOkCancel)
        gtk_dialog_add_button(GTK_DIALOG(box.get()), "_Cancel", GTK_RESPONSE_CANCEL);
    }
    // The first button is the default, so Enter answers OK or Retry.
    gtk_dialog_set_default_response(GTK_DIALOG(box.get()), buttons == Buttons::kRetryCancel
                                                               ? GTK_RESPONSE_ACCEPT
                                                               : GTK_RESPONSE_OK);
    gint response = gtk_dialog_run(GTK_DIALOG(box.get()));
    if (response == GTK_RESPONSE_OK) return Answer::kOk;
    if (response == GTK_RESPONSE_ACCEPT) return Answer::kRetry;
    return Answer::kCancel;  // Cancel, or the box closed without an answer
  }

  void create_window(const std::string& title) override {
    window_ = gtk_window_new(GTK_WINDOW_TOPLEVEL);
    gtk_window_set_title(GTK_WINDOW(window_), displayable(title).c_str());
    // A fixed size: the window always fits the picture of its scale.
    gtk_window_set_resizable(GTK_WINDOW(window_), FALSE);
    area_ = gtk_drawing_area_new();
    gtk_widget_set_size_request(area_, zxscreen::kWidth, zxscreen::kHeight);
    gtk_widget_add_events(area_, GDK_BUTTON_PRESS_MASK);
    gtk_container_add(GTK_CONTAINER(window_), area_);
    g_signal_connect(area_, "draw", G_CALLBACK(on_draw), this);
    g_signal_connect(area_, "button-press-event", G_CALLBACK(on_button), this);
    g_signal_connect(window_, "destroy", G_CALLBACK(on_destroy), this);
  }

  // GTK draws through cairo, which shows the 16 colours as they are on a
  // true-colour display but maps none of them on a display with a colour
  // map (8 bits per pixel and fewer): there every picture and box comes out
  // black, so no entry counts as mapped.
  int realize_palette(int) override {
    GdkVisual* visual = gdk_screen_get_system_visual(gdk_screen_get_default());
    if (!visual) return 0;
    GdkVisualType type = gdk_visual_get_visual_type(visual);
    return type == GDK_VISUAL_TRUE_COLOR || type == GDK_VISUAL_DIRECT_COLOR ? 16 : 0;
  }

  int display_colours() override {
    GdkVisual* visual = gdk_screen_get_system_visual(gdk_screen_get_default());
    int depth = visual ? gdk_visual_get_depth(visual) : 24;
    return depth <= 8 ? 1 << depth : -1;
  }

  std::optional<std::string> choose_file(const std::string& title,
                                         std::span<const FileFilter> filters) override {
    Dialog dialog(gtk_file_chooser_dialog_new(
        displayable(title).c_str(), nullptr, GTK_FILE_CHOOSER_ACTION_OPEN, "_Cancel",
        GTK_RESPONSE_CANCEL, "_Open", kOpenResponse, nullptr));
    gtk_dialog_set_default_response(GTK_DIALOG(dialog.get()), kOpenResponse);
    g_signal_connect(dialog.get(), "key-press-event", G_CALLBACK(on_dialog_key), nullptr);
    GtkFileChooser* chooser = GTK_FILE_CHOOSER(dialog.get());
    gtk_file_chooser_set_local_only(chooser, TRUE);
    add_filters(chooser, filters);
    const Note note = make_note();
    gtk_file_chooser_set_extra_widget(chooser, note.holder);
    fit_on_screen(GTK_WINDOW(dialog.get()));
    GText folder(g_get_current_dir());
    gtk_file_chooser_set_current_folder(chooser, folder.get());
    // Open on a folder goes into it; only an existing file ends the
    // dialog, and any other name typed leaves it open with a note that
    // says why.
    for (;;) {
      if (gtk_dialog_run(GTK_DIALOG(dialog.get())) != kOpenResponse) return std::nullopt;
      GText path(gtk_file_chooser_get_filename(chooser));
      int error = 0;
      if (path && g_file_test(path.get(), G_FILE_TEST_IS_DIR)) {
        gtk_widget_hide(note.row);
        gtk_file_chooser_set_current_folder(chooser, path.get());
        if (GtkEntry* entry = focused_name_entry(dialog.get())) gtk_entry_set_text(entry, "");
      } else if (path && is_existing_file(path.get(), &error)) {
        return std::string(path.get());
      } else {
        if (path) {
          gtk_label_set_text(GTK_LABEL(note.text),
                             displayable(missing_file_note(path.get(), error)).c_str());
          gtk_widget_show(note.row);
        }
        gtk_widget_error_bell(dialog.get());
      }
    }
  }

  void set_title(const std::string& title) override {
    gtk_window_set_title(GTK_WINDOW(window_), displayable(title).c_str());
  }

  void set_pictures(Picture scale1, Picture scale2) override {
    surfaces_[0] = make_surface(scale1);
    surfaces_[1] = make_surface(scale2);
  }

  void show() override { gtk_widget_show_all(window_); }

  // A loop of the viewer's own rather than gtk_main: when gtk_main ends,
  // the toolkit writes its recently-used list back to the user's file, and
  // with the list switched off it writes it empty, wiping what every other
  // program recorded there.
  int run_loop() override {
    loop_.reset(g_main_loop_new(nullptr, FALSE));
    g_main_loop_run(loop_.get());
    loop_.reset();
    return 0;
  }

 private:
  // Painting copies the damaged part of the current picture, pixel for
  // pixel (nearest-neighbour even if the desktop scales the window).
  static gboolean on_draw(GtkWidget*, cairo_t* cr, gpointer self_ptr) {
    auto* self = static_cast<GtkPlatform*>(self_ptr);
    cairo_surface_t* surface = self->surfaces_[self->scale_ - 1].get();
    if (!surface) return FALSE;
    cairo_set_operator(cr, CAIRO_OPERATOR_SOURCE);
    cairo_set_source_surface(cr, surface, 0, 0);
    cairo_pattern_set_filter(cairo_get_source(cr), CAIRO_FILTER_NEAREST);
    cairo_paint(cr);
    return TRUE;
  }

  // The right button switches the scale; the window keeps its top left
  // corner, pulled back onto the screen if it was off to the left or top.
  static gboolean on_button(GtkWidget*, GdkEventButton* event, gpointer self_ptr) {
    auto* self = static_cast<GtkPlatform*>(self_ptr);
    if (event->type != GDK_BUTTON_PRESS || event->button != GDK_BUTTON_SECONDARY) return FALSE;
    int left = 0;
    int top = 0;
    gtk_window_get_position(GTK_WINDOW(self->window_), &left, &top);
    Placement next = toggle_scale(self->scale_, left, top);
    self->scale_ = next.scale;
    gtk_window_move(GTK_WINDOW(self->window_), next.left, next.top);
    gtk_widget_set_size_request(self->area_, next.width, next.height);
    gtk_window_resize(GTK_WINDOW(self->window_), next.width, next.height);
    gtk_widget_queue_draw(self->area_);
    return FALSE;
  }

  static void on_destroy(GtkWidget*, gpointer self_ptr) {
    auto* self = static_cast<GtkPlatform*>(self_ptr);
    self->window_ = nullptr;
    // A window destroyed when start-up ends early has no loop to end.
    if (self->loop_) g_main_loop_quit(self->loop_.get());
  }

  GtkWidget* window_ = nullptr;
  GtkWidget* area_ = nullptr;
  int scale_ = 1;
  std::array<Surface, 2> surfaces_;
  std::unique_ptr<GMainLoop, LoopDeleter> loop_;
};

}  // namespace

std::unique_ptr<Platform> make_gtk_platform() {
  // The toolkit's own settings (the dialog's folder, size and sort order)
  // live in memory for this run only: nothing is written to the desktop's
  // settings store, and nothing fails noisily without a session bus. A
  // backend the user chose explicitly is kept.
  g_setenv("GSETTINGS_BACKEND", "memory", FALSE);
  // The user's locale when the C library has it; otherwise a locale that
  // exists, quietly, where the toolkit would complain on stderr.
  if (!std::setlocale(LC_ALL, "") && !std::setlocale(LC_ALL, "C.UTF-8"))
    std::setlocale(LC_ALL, "C");
  gtk_disable_setlocale();
  // GTK's own options are not looked for in the arguments: everything
  // after the program name is the path of the file to show.
  if (!gtk_init_check(nullptr, nullptr)) return nullptr;
  // No recently-used list: the dialog neither offers the files other runs
  // chose nor records the one chosen now. This is switched off before
  // anything creates the toolkit's list keeper, which, told later, would
  // rewrite the shared list empty. Switched off, the list has no Recent
  // place in the dialog, but the chooser's shortcut key would still show it.
  g_object_set(gtk_settings_get_default(), "gtk-recent-files-enabled", FALSE, nullptr);
  gpointer chooser_class = g_type_class_ref(GTK_TYPE_FILE_CHOOSER_WIDGET);
  gtk_binding_entry_remove(gtk_binding_set_by_class(chooser_class), GDK_KEY_r, GDK_MOD1_MASK);
  g_type_class_unref(chooser_class);
  return std::make_unique<GtkPlatform>();
}

}  // namespace pixpeek
