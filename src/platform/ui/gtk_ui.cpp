/*
 * Provides the program's UI on GTK 3: dialogs laid out from templates, a tray icon with menus,
 * message boxes, a file chooser, desktop notifications and the wait of the frame loop. Tray clicks
 * and menu commands are not handled here; they are posted as messages to the shared queue. Dialog
 * controls call their DialogProcedure directly, and the file chooser calls the callback it was
 * given. The tray shows as a GtkStatusIcon until a StatusNotifierWatcher appears on the session
 * bus and as an AppIndicator while it is there, switching back when it leaves. The bus is
 * requested asynchronously by the first notification, and notifications wait in a queue until it
 * arrives.
 */
#include "platform/ui/gtk_ui.h"

#include <gdk/gdkx.h>
#include <gtk/gtk.h>
#include <libayatana-appindicator/app-indicator.h>

#include <algorithm>
#include <cmath>
#include <map>

#include "platform/ui/browser.h"

namespace ui {
namespace {

using window::Message;

// True when any entry of the folder matches any of the shell-style patterns (such as "*.x"), and
// false when the folder cannot be opened; g_pattern_match_simple matches case-sensitively.
bool HoldsMatchingFile(const std::string& folder, const std::vector<std::string>& patterns) {
  GDir* dir = g_dir_open(folder.c_str(), 0, nullptr);
  if (!dir) return false;
  bool found = false;
  while (const gchar* name = g_dir_read_name(dir)) {
    for (const std::string& pattern : patterns) found |= g_pattern_match_simple(pattern.c_str(), name);
    if (found) break;
  }
  g_dir_close(dir);
  return found;
}

// Dialog units to pixels, sized for the toolkit's fonts rather than the 8-point face the units
// were designed for.
constexpr int kPixelsPerUnit = 2;

// Draws a 48-pixel round icon: a disc with a vertical blue gradient, a pale rim and a wave across
// it. The caller owns the returned pixbuf.
GdkPixbuf* DrawTrayIcon() {
  constexpr int kSize = 48;
  cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, kSize, kSize);
  cairo_t* cr = cairo_create(surface);
  cairo_pattern_t* water = cairo_pattern_create_linear(0, 0, 0, kSize);
  cairo_pattern_add_color_stop_rgb(water, 0, 0.35, 0.75, 0.95);
  cairo_pattern_add_color_stop_rgb(water, 1, 0.02, 0.22, 0.48);
  cairo_arc(cr, kSize / 2.0, kSize / 2.0, kSize / 2.0 - 1, 0, 2 * M_PI);
  cairo_set_source(cr, water);
  // fill_preserve keeps the circle's path so that the rim is stroked along it.
  cairo_fill_preserve(cr);
  cairo_set_source_rgb(cr, 0.9, 0.95, 1.0);
  cairo_set_line_width(cr, 2);
  cairo_stroke(cr);
  // A wave across the middle.
  cairo_move_to(cr, 6, 28);
  cairo_curve_to(cr, 14, 18, 20, 38, 28, 28);
  cairo_curve_to(cr, 34, 20, 38, 32, 42, 26);
  cairo_set_line_width(cr, 3.5);
  cairo_stroke(cr);
  cairo_pattern_destroy(water);
  cairo_destroy(cr);
  GdkPixbuf* pixbuf = gdk_pixbuf_get_from_surface(surface, 0, 0, kSize, kSize);
  cairo_surface_destroy(surface);
  return pixbuf;
}

// The bus name whose presence decides between the AppIndicator and the GtkStatusIcon.
constexpr char kWatcherName[] = "org.kde.StatusNotifierWatcher";
constexpr char kIndicatorId[] = "sceneporter";

// The icon as a file for panels that load it by name from a folder of ours.
std::string WriteIndicatorIcon() {
  const std::string folder = std::string(g_get_user_cache_dir()) + "/sceneporter/icons";
  // An empty string when the folder cannot be made. Otherwise the folder is returned rather than
  // the file, because the indicator is given a folder and looks the icon up there by kIndicatorId.
  if (g_mkdir_with_parents(folder.c_str(), 0700) != 0) return {};
  GdkPixbuf* picture = DrawTrayIcon();
  const std::string file = folder + "/" + kIndicatorId + ".png";
  gdk_pixbuf_save(picture, file.c_str(), "png", nullptr, nullptr);
  g_object_unref(picture);
  return folder;
}

// One is allocated for each menu item's activate handler and freed by the closure's destroy notify
// when the item is destroyed.
struct MenuCommand {
  window::MessageQueue* queue;
  int id;
};

}  // namespace

// A dialog built from its template inside a fixed layout.
class GtkUi::Dialog : public DialogView {
 public:
  // Controls are placed at their template positions, and the procedure then fills them through
  // this view.
  Dialog(const DialogTemplate& layout, DialogProcedure& procedure) : procedure_(procedure) {
    window_ = gtk_window_new(GTK_WINDOW_TOPLEVEL);
    gtk_window_set_title(GTK_WINDOW(window_), layout.caption.c_str());
    gtk_window_set_resizable(GTK_WINDOW(window_), FALSE);
    gtk_window_set_position(GTK_WINDOW(window_), GTK_WIN_POS_CENTER);
    gtk_window_set_type_hint(GTK_WINDOW(window_), GDK_WINDOW_TYPE_HINT_DIALOG);
    GtkWidget* fixed = gtk_fixed_new();
    gtk_widget_set_size_request(fixed, layout.width * kPixelsPerUnit, layout.height * kPixelsPerUnit);
    gtk_container_add(GTK_CONTAINER(window_), fixed);
    for (const Control& control : layout.controls) Add(GTK_FIXED(fixed), control);
    // Closing from the title bar is the cancel button: hidden, not destroyed.
    g_signal_connect(window_, "delete-event", G_CALLBACK(+[](GtkWidget*, GdkEvent*, gpointer self) {
                       static_cast<Dialog*>(self)->procedure_.OnCommand(IDCANCEL, BN_CLICKED);
                       return TRUE;
                     }),
                     this);
    gtk_widget_show_all(fixed);
    // quiet_ mutes the signal handlers while OnInitDialog sets initial values, so filling the
    // controls does not report commands back to the procedure.
    quiet_ = true;
    procedure_.OnInitDialog(*this);
    quiet_ = false;
  }
  // Destroying the window also destroys the controls in controls_.
  ~Dialog() override { gtk_widget_destroy(window_); }

  void Show(bool show) override {
    if (show) {
      gtk_window_present(GTK_WINDOW(window_));
    } else {
      gtk_widget_hide(window_);
    }
  }
  bool IsVisible() override { return gtk_widget_get_visible(window_); }
  void SetCaption(const std::string& caption) override {
    gtk_window_set_title(GTK_WINDOW(window_), caption.c_str());
  }
  void SetText(int id, const std::string& text) override {
    if (GtkWidget* w = Find(id); w && GTK_IS_LABEL(w))
      gtk_label_set_text(GTK_LABEL(w), text.c_str());
  }
  void SetCheck(int id, bool checked) override {
    if (GtkWidget* w = Find(id); w && GTK_IS_TOGGLE_BUTTON(w)) {
      Quietly([&] { gtk_toggle_button_set_active(GTK_TOGGLE_BUTTON(w), checked); });
    }
  }
  bool IsChecked(int id) override {
    GtkWidget* w = Find(id);
    return w && GTK_IS_TOGGLE_BUTTON(w) && gtk_toggle_button_get_active(GTK_TOGGLE_BUTTON(w));
  }
  void AddComboItem(int id, const std::string& text) override {
    if (GtkWidget* w = Find(id); w && GTK_IS_COMBO_BOX_TEXT(w)) {
      gtk_combo_box_text_append_text(GTK_COMBO_BOX_TEXT(w), text.c_str());
    }
  }
  void SetComboSelection(int id, int index) override {
    if (GtkWidget* w = Find(id); w && GTK_IS_COMBO_BOX(w)) {
      Quietly([&] { gtk_combo_box_set_active(GTK_COMBO_BOX(w), index); });
    }
  }
  int ComboSelection(int id) override {
    GtkWidget* w = Find(id);
    return w && GTK_IS_COMBO_BOX(w) ? gtk_combo_box_get_active(GTK_COMBO_BOX(w)) : -1;
  }
  void SetTrackbarTicFrequency(int, int) override {}  // drawn without tick marks
  void SetTrackbarRange(int id, int low, int high, bool) override {
    if (GtkWidget* w = Find(id); w && GTK_IS_RANGE(w)) {
      Quietly([&] {
        gtk_range_set_range(GTK_RANGE(w), low, high);
        // The page step is a fifth of the range and never below 1: a range of 0 to 100 gives 20,
        // and 0 to 3 gives 1.
        gtk_range_set_increments(GTK_RANGE(w), 1, std::max(1, (high - low) / 5));
      });
    }
  }
  void SetTrackbarPos(int id, int position, bool) override {
    if (GtkWidget* w = Find(id); w && GTK_IS_RANGE(w)) {
      Quietly([&] { gtk_range_set_value(GTK_RANGE(w), position); });
    }
  }
  int TrackbarPos(int id) override {
    GtkWidget* w = Find(id);
    // The value is rounded to the nearest integer, and 0 is returned for an unknown id.
    return w && GTK_IS_RANGE(w) ? static_cast<int>(std::lround(gtk_range_get_value(GTK_RANGE(w)))) : 0;
  }

 private:
  // Each Binding is allocated on its own, so the pointer handed to a signal handler stays put
  // while bindings_ grows; it lives as long as the dialog does.
  struct Binding {
    Dialog* dialog;
    int id;
  };

  GtkWidget* Find(int id) {
    auto it = controls_.find(id);
    return it == controls_.end() ? nullptr : it->second;
  }
  template <typename F>
  void Quietly(F change) {
    // The earlier state is restored rather than cleared, so a change made inside OnInitDialog
    // stays quiet.
    const bool was = quiet_;
    quiet_ = true;
    change();
    quiet_ = was;
  }
  Binding* Bind(int id) {
    bindings_.push_back(std::make_unique<Binding>(Binding{this, id}));
    return bindings_.back().get();
  }
  // Serves both buttons ("clicked") and check boxes ("toggled"); each reports BN_CLICKED.
  static void Clicked(GtkWidget*, gpointer data) {
    auto* b = static_cast<Binding*>(data);
    if (!b->dialog->quiet_) b->dialog->procedure_.OnCommand(b->id, BN_CLICKED);
  }
  static void Picked(GtkWidget*, gpointer data) {
    auto* b = static_cast<Binding*>(data);
    if (!b->dialog->quiet_) b->dialog->procedure_.OnCommand(b->id, CBN_SELENDOK);
  }
  static void Scrolled(GtkWidget*, gpointer data) {
    auto* b = static_cast<Binding*>(data);
    if (!b->dialog->quiet_) b->dialog->procedure_.OnHScroll(b->id);
  }

  // Positions and sizes are in dialog units scaled by kPixelsPerUnit, so x = 10 puts the control
  // at 20 pixels.
  void Add(GtkFixed* fixed, const Control& c) {
    GtkWidget* w = nullptr;
    const char* text = c.text.c_str();
    switch (c.kind) {
      case ControlKind::kTitle:
        w = gtk_label_new(text);
        gtk_label_set_justify(GTK_LABEL(w), GTK_JUSTIFY_CENTER);
        break;
      case ControlKind::kLabel:
        w = gtk_label_new(text);
        gtk_label_set_xalign(GTK_LABEL(w), 0);
        gtk_label_set_yalign(GTK_LABEL(w), 0.5);
        break;
      case ControlKind::kStatusLine:
        w = gtk_label_new(text);
        gtk_label_set_xalign(GTK_LABEL(w), 0);
        // As wide as the template says, however long the text: the rest becomes an ellipsis.
        gtk_label_set_ellipsize(GTK_LABEL(w), PANGO_ELLIPSIZE_END);
        // A maximum of one character lets the label shrink to its size request instead of growing
        // with its text.
        gtk_label_set_max_width_chars(GTK_LABEL(w), 1);
        break;
      case ControlKind::kEtchedLine:
        w = gtk_separator_new(GTK_ORIENTATION_HORIZONTAL);
        break;
      case ControlKind::kPushButton:
        w = gtk_button_new_with_label(text);
        g_signal_connect(w, "clicked", G_CALLBACK(Clicked), Bind(c.id));
        break;
      case ControlKind::kAutoCheckBox:
        w = gtk_check_button_new_with_label(text);
        g_signal_connect(w, "toggled", G_CALLBACK(Clicked), Bind(c.id));
        break;
      case ControlKind::kGroupBox:
        w = gtk_frame_new(text);
        break;
      case ControlKind::kDropDownList:
        w = gtk_combo_box_text_new();
        g_signal_connect(w, "changed", G_CALLBACK(Picked), Bind(c.id));
        break;
      case ControlKind::kTrackbar:
        // The range is 0 to 100 until SetTrackbarRange replaces it.
        w = gtk_scale_new_with_range(GTK_ORIENTATION_HORIZONTAL, 0, 100, 1);
        gtk_scale_set_draw_value(GTK_SCALE(w), FALSE);
        gtk_range_set_round_digits(GTK_RANGE(w), 0);
        g_signal_connect(w, "value-changed", G_CALLBACK(Scrolled), Bind(c.id));
        break;
    }
    // Controls with a negative id are only drawn; Find cannot reach them.
    if (c.id >= 0) {
      gtk_widget_set_name(w, ("control-" + std::to_string(c.id)).c_str());
      controls_[c.id] = w;
    }
    gtk_widget_set_size_request(w, c.width * kPixelsPerUnit, c.height * kPixelsPerUnit);
    gtk_fixed_put(fixed, w, c.x * kPixelsPerUnit, c.y * kPixelsPerUnit);
  }

  DialogProcedure& procedure_;
  GtkWidget* window_ = nullptr;
  std::map<int, GtkWidget*> controls_;
  std::vector<std::unique_ptr<Binding>> bindings_;
  bool quiet_ = false;
};

GtkUi::GtkUi(window::MessageQueue& queue) : queue_(queue) {}

GtkUi::~GtkUi() {
  // The watch is stopped first, so no handler can switch the tray while the rest is torn down.
  if (watcherWatch_) g_bus_unwatch_name(watcherWatch_);
  UseIndicator(false);
  DestroyDialogs();
  if (chooser_) gtk_widget_destroy(chooser_);
  for (GtkWidget* notice : notices_) gtk_widget_destroy(notice);
  RemoveTrayIcon();
  if (menu_) gtk_widget_destroy(menu_);
  if (pendingBus_) {
    // After the cancel, the default context is drained so that a bus callback already due runs
    // while this object still exists, finds the cancellation and returns.
    g_cancellable_cancel(pendingBus_);
    while (g_main_context_iteration(nullptr, FALSE)) {
    }
    g_object_unref(pendingBus_);
  }
  if (bus_) {
    // Flushing sends any queued Notify calls before the connection is released.
    g_dbus_connection_flush_sync(bus_, nullptr, nullptr);
    g_object_unref(bus_);
  }
}

bool GtkUi::AddTrayIcon(const TrayIconSpec& spec) {
  // Only one tray icon at a time: a second call returns false and changes nothing.
  if (trayIcon_) return false;
  traySpec_ = spec;
  GdkPixbuf* picture = DrawTrayIcon();
  trayIcon_ = gtk_status_icon_new_from_pixbuf(picture);
  g_object_unref(picture);
  gtk_status_icon_set_tooltip_text(trayIcon_, spec.tip.c_str());
  gtk_status_icon_set_title(trayIcon_, spec.tip.c_str());
  g_signal_connect(trayIcon_, "button-release-event",
                   G_CALLBACK(+[](GtkStatusIcon*, GdkEventButton* event, gpointer self) {
                     auto* ui = static_cast<GtkUi*>(self);
                     intptr_t mouse = 0;
                     // Only the left and right buttons post. The message carries the spec's
                     // callback message and id, with the mouse-up code as its last value.
                     if (event->button == 1) mouse = window::WM_LBUTTONUP;
                     if (event->button == 3) mouse = window::WM_RBUTTONUP;
                     if (mouse) {
                       ui->queue_.Post(Message{ui->traySpec_.callbackMessage, ui->traySpec_.id, mouse});
                     }
                     return TRUE;
                   }),
                   this);
  // The status icon is shown only while no watcher is known; otherwise the indicator takes its
  // place.
  gtk_status_icon_set_visible(trayIcon_, !watcherPresent_);
  UseIndicator(watcherPresent_);
  // The balloon becomes a desktop notification, and on the first call this also starts the request
  // for the bus.
  Notify(spec.balloonTitle, spec.balloonText);
  return true;
}

void GtkUi::RemoveTrayIcon() {
  if (!trayIcon_) return;
  UseIndicator(false);
  gtk_status_icon_set_visible(trayIcon_, FALSE);
  g_object_unref(trayIcon_);
  trayIcon_ = nullptr;
}

void GtkUi::SetTrayMenu(const std::vector<MenuItem>& items) {
  // The items are stored so that an indicator created later gets the same menu.
  trayMenu_ = items;
  if (!indicator_) return;
  GtkWidget* old = indicatorMenu_;
  indicatorMenu_ = BuildMenu(items);
  // ref_sink takes ownership of the floating menu. The old menu is destroyed only after the
  // indicator holds the new one.
  g_object_ref_sink(indicatorMenu_);
  app_indicator_set_menu(indicator_, GTK_MENU(indicatorMenu_));
  if (old) {
    gtk_widget_destroy(old);
    g_object_unref(old);
  }
}

void GtkUi::UseIndicator(bool use) {
  // An indicator is made only while a tray icon exists. SetTrayMenu runs with indicator_ already
  // set, so the stored items are attached to it.
  if (use && !indicator_ && trayIcon_) {
    const std::string folder = WriteIndicatorIcon();
    indicator_ = app_indicator_new_with_path(
        kIndicatorId, kIndicatorId, APP_INDICATOR_CATEGORY_APPLICATION_STATUS, folder.c_str());
    app_indicator_set_title(indicator_, traySpec_.tip.c_str());
    app_indicator_set_status(indicator_, APP_INDICATOR_STATUS_ACTIVE);
    SetTrayMenu(trayMenu_);
    gtk_status_icon_set_visible(trayIcon_, FALSE);
  } else if (!use && indicator_) {
    // The indicator is set passive before it is released, so the panel drops the item, and the
    // status icon then reappears.
    app_indicator_set_status(indicator_, APP_INDICATOR_STATUS_PASSIVE);
    g_clear_object(&indicator_);
    if (indicatorMenu_) {
      gtk_widget_destroy(indicatorMenu_);
      g_clear_object(&indicatorMenu_);
    }
    if (trayIcon_) gtk_status_icon_set_visible(trayIcon_, TRUE);
  }
}

void GtkUi::OnBus() {
  // The watcher may come and go with the panel; the icon follows it.
  watcherWatch_ = g_bus_watch_name_on_connection(
      bus_, kWatcherName, G_BUS_NAME_WATCHER_FLAGS_NONE,
      +[](GDBusConnection*, const gchar*, const gchar*, gpointer self) {
        auto* ui = static_cast<GtkUi*>(self);
        ui->watcherPresent_ = true;
        ui->UseIndicator(true);
      },
      +[](GDBusConnection*, const gchar*, gpointer self) {
        auto* ui = static_cast<GtkUi*>(self);
        ui->watcherPresent_ = false;
        ui->UseIndicator(false);
      },
      this, nullptr);
}

void GtkUi::Notify(const std::string& title, const std::string& text) {
  // Queued first, so a notice raised before the bus exists is not lost.
  notifications_.emplace_back(title, text);
  if (bus_) {
    SendNotifications();
    return;
  }
  if (pendingBus_) return;  // sent once the bus is there
  // Asynchronous all the way: a missing session bus must never stall the frame loop.
  pendingBus_ = g_cancellable_new();
  g_bus_get(
      G_BUS_TYPE_SESSION, pendingBus_,
      +[](GObject*, GAsyncResult* result, gpointer self) {
        GError* error = nullptr;
        // On cancellation this object may already be gone, so self is left untouched.
        GDBusConnection* bus = g_bus_get_finish(result, &error);
        if (g_error_matches(error, G_IO_ERROR, G_IO_ERROR_CANCELLED)) {  // we are gone
          g_error_free(error);
          return;
        }
        if (error) g_error_free(error);
        auto* ui = static_cast<GtkUi*>(self);
        g_clear_object(&ui->pendingBus_);
        ui->bus_ = bus;
        if (bus) {
          ui->OnBus();
          ui->SendNotifications();
        } else {
          // With no bus, the queued notifications are dropped. bus_ stays null, so the next Notify
          // starts a new request.
          ui->notifications_.clear();
        }
      },
      this);
}

void GtkUi::SendNotifications() {
  for (const auto& [title, text] : notifications_) {
    // Each call is sent without waiting for a reply: the notification is a new one (replaces id 0)
    // with no icon, actions or hints, and timeout -1 leaves its duration to the server.
    g_dbus_connection_call(bus_, "org.freedesktop.Notifications", "/org/freedesktop/Notifications",
                           "org.freedesktop.Notifications", "Notify",
                           g_variant_new("(susssasa{sv}i)", "Sceneporter", 0u, "", title.c_str(),
                                         text.c_str(), nullptr, nullptr, -1),
                           nullptr, G_DBUS_CALL_FLAGS_NONE, -1, nullptr, nullptr, nullptr);
  }
  notifications_.clear();
}

Point GtkUi::CursorPosition() {
  // The pointer's screen position from the default seat; a default Point when there is no seat or
  // pointer.
  Point at;
  GdkSeat* seat = gdk_display_get_default_seat(gdk_display_get_default());
  if (GdkDevice* pointer = seat ? gdk_seat_get_pointer(seat) : nullptr) {
    gdk_device_get_position(pointer, nullptr, &at.x, &at.y);
  }
  return at;
}

GtkWidget* GtkUi::BuildMenu(const std::vector<MenuItem>& items) {
  GtkWidget* menu = gtk_menu_new();
  for (const MenuItem& item : items) {
    GtkWidget* entry = nullptr;
    // id 0 makes a separator. Every other item posts WM_COMMAND with MakeCommand(id) when
    // activated, and a checked item shows a tick.
    if (item.id == 0) {
      entry = gtk_separator_menu_item_new();
    } else if (item.checked) {
      entry = gtk_check_menu_item_new_with_label(item.text.c_str());
      gtk_check_menu_item_set_active(GTK_CHECK_MENU_ITEM(entry), TRUE);
    } else {
      entry = gtk_menu_item_new_with_label(item.text.c_str());
    }
    if (item.id != 0) {
      auto* command = new MenuCommand{&queue_, item.id};
      g_signal_connect_data(
          entry, "activate", G_CALLBACK(+[](GtkMenuItem*, gpointer data) {
            auto* c = static_cast<MenuCommand*>(data);
            c->queue->Post(Message{window::WM_COMMAND, window::MakeCommand(c->id), 0});
          }),
          command, +[](gpointer data, GClosure*) { delete static_cast<MenuCommand*>(data); },
          GConnectFlags(0));
    }
    gtk_menu_shell_append(GTK_MENU_SHELL(menu), entry);
  }
  gtk_widget_show_all(menu);
  return menu;
}

void GtkUi::TrackPopupMenu(const std::vector<MenuItem>& items, Point at) {
  // Built anew each time it is shown.
  if (menu_) gtk_widget_destroy(menu_);
  menu_ = BuildMenu(items);
  // Anchored at the cursor and turned upwards or sideways where it would not fit, as a tray
  // menu at the bottom of the screen must be (pushed in instead, it would scroll its items away).
  const GdkRectangle cursor{at.x, at.y, 1, 1};
  // The menu is anchored to a 1-by-1 rectangle at the cursor with both gravities north-west, so
  // GTK may flip it up or to the side to keep it on screen.
  gtk_menu_popup_at_rect(GTK_MENU(menu_), gdk_get_default_root_window(), &cursor,
                         GDK_GRAVITY_NORTH_WEST, GDK_GRAVITY_NORTH_WEST, nullptr);
}

DialogView* GtkUi::CreateDialog(const DialogTemplate& layout, DialogProcedure& procedure) {
  // The dialog is owned here until DestroyDialogs or destruction, after which the returned pointer
  // dangles.
  dialogs_.push_back(std::make_unique<Dialog>(layout, procedure));
  return dialogs_.back().get();
}

void GtkUi::DestroyDialogs() { dialogs_.clear(); }

void GtkUi::MessageBox(const std::string& text, const std::string& caption) {
  GtkWidget* box = gtk_message_dialog_new(nullptr, GTK_DIALOG_MODAL, GTK_MESSAGE_ERROR,
                                          GTK_BUTTONS_OK, "%s", text.c_str());
  gtk_window_set_title(GTK_WINDOW(box), caption.c_str());
  gtk_window_set_position(GTK_WINDOW(box), GTK_WIN_POS_CENTER);
  // Blocks in a nested main loop until the box is answered or closed.
  gtk_dialog_run(GTK_DIALOG(box));
  gtk_widget_destroy(box);
  // The pending events are drained so that the destroyed box is gone before the call returns.
  while (g_main_context_iteration(nullptr, FALSE)) {
  }
}

void GtkUi::ShowNotice(const std::string& text, const std::string& caption) {
  GtkWidget* box = gtk_message_dialog_new(nullptr, GTK_DIALOG_DESTROY_WITH_PARENT,
                                          GTK_MESSAGE_ERROR, GTK_BUTTONS_OK, "%s", text.c_str());
  gtk_window_set_title(GTK_WINDOW(box), caption.c_str());
  gtk_window_set_position(GTK_WINDOW(box), GTK_WIN_POS_CENTER);
  // Open notices are tracked so that the destructor can destroy any still showing; answering one
  // removes and destroys it.
  notices_.push_back(box);
  g_signal_connect(box, "response", G_CALLBACK(+[](GtkDialog* dialog, gint, gpointer self) {
                     auto& notices = static_cast<GtkUi*>(self)->notices_;
                     std::erase(notices, GTK_WIDGET(dialog));
                     gtk_widget_destroy(GTK_WIDGET(dialog));
                   }),
                   this);
  gtk_widget_show_all(box);
}

void GtkUi::ChooseFile(const FileChoice& choice, std::function<void(const std::string&)> chosen) {
  // The callback is replaced even when a chooser is already open, so its answer goes to the latest
  // caller.
  chosen_ = std::move(chosen);
  if (chooser_) {  // one at a time: the open one comes to the front
    gtk_window_present(GTK_WINDOW(chooser_));
    return;
  }
  chooser_ = gtk_file_chooser_dialog_new(
      choice.title.c_str(), nullptr, GTK_FILE_CHOOSER_ACTION_OPEN, "_Cancel", GTK_RESPONSE_CANCEL,
      "_Open", GTK_RESPONSE_ACCEPT, nullptr);
  GtkFileChooser* files = GTK_FILE_CHOOSER(chooser_);
  GtkFileFilter* filter = gtk_file_filter_new();
  gtk_file_filter_set_name(filter, choice.filterName.c_str());
  for (const std::string& pattern : choice.patterns)
    gtk_file_filter_add_pattern(filter, pattern.c_str());
  gtk_file_chooser_add_filter(files, filter);
  std::vector<std::string> folders = choice.shortcutFolders;
  std::string start;
  // The own folder is created on demand with mode 0700; when it is empty or cannot be created, it
  // takes no part.
  const bool own =
      !choice.ownFolder.empty() && g_mkdir_with_parents(choice.ownFolder.c_str(), 0700) == 0;
  if (own) {
    folders.insert(folders.begin(), choice.ownFolder);
    // The starting folder is chosen in this order: the own folder if it already holds a matching
    // file, else the first existing shortcut folder other than it, else the own folder even when
    // empty.
    if (HoldsMatchingFile(choice.ownFolder, choice.patterns)) start = choice.ownFolder;
  }
  for (const std::string& folder : folders) {
    if (!g_file_test(folder.c_str(), G_FILE_TEST_IS_DIR)) continue;
    gtk_file_chooser_add_shortcut_folder(files, folder.c_str(), nullptr);
    if (start.empty() && folder != choice.ownFolder) start = folder;
  }
  if (start.empty() && own) start = choice.ownFolder;
  if (!start.empty()) gtk_file_chooser_set_current_folder(files, start.c_str());
  g_signal_connect(chooser_, "response",
                   G_CALLBACK(+[](GtkDialog* dialog, gint response, gpointer self) {
                     auto* ui = static_cast<GtkUi*>(self);
                     std::string path;
                     if (response == GTK_RESPONSE_ACCEPT) {
                       if (gchar* name = gtk_file_chooser_get_filename(GTK_FILE_CHOOSER(dialog))) {
                         path = name;
                         g_free(name);
                       }
                     }
                     gtk_widget_destroy(GTK_WIDGET(dialog));
                     ui->chooser_ = nullptr;
                     // The callback is moved out before it is called, so it may open a new
                     // chooser. Cancelling, or accepting with no file, calls nothing.
                     auto chosen = std::move(ui->chosen_);
                     if (!path.empty() && chosen) chosen(path);
                   }),
                   this);
  gtk_widget_show_all(chooser_);
}

bool GtkUi::OpenWebPage(const std::string& address, std::string* why) {
  return ui::OpenWebPage(address, why);
}

// Runs one iteration without blocking and returns true when something was dispatched; callers loop
// until it returns false.
bool GtkUi::Pump() { return g_main_context_iteration(nullptr, FALSE); }

void GtkUi::WaitForEvents(const std::vector<int>& fds, int timeoutMs) {
  // One manual main-loop iteration: acquire, prepare, query the toolkit's descriptors, poll them
  // together with the caller's fds, then check and dispatch. If the context belongs to another
  // thread, it returns at once.
  GMainContext* context = g_main_context_default();
  if (!g_main_context_acquire(context)) return;
  gint priority = 0;
  const bool ready = g_main_context_prepare(context, &priority);
  std::vector<GPollFD> polled(8);
  gint toolkitTimeout = -1;
  gint count;
  // The query returns how many descriptors it needs, so the buffer grows until they fit.
  while ((count = g_main_context_query(context, priority, &toolkitTimeout, polled.data(),
                                       gint(polled.size()))) > gint(polled.size()))
    polled.resize(size_t(count));
  polled.resize(size_t(count));
  // Ours wait alongside the toolkit's; the sooner of both deadlines ends the wait.
  for (int fd : fds) polled.push_back(GPollFD{fd, G_IO_IN, 0});
  // A timeout of 16 ms with a toolkit deadline of 5 waits 5 ms. When both are -1, the wait has no
  // limit.
  int timeout = timeoutMs < 0 ? toolkitTimeout
                : toolkitTimeout < 0 ? timeoutMs
                                     : std::min(timeoutMs, int(toolkitTimeout));
  // A source that is already ready means there is no waiting at all.
  if (ready) timeout = 0;
  g_poll(polled.data(), guint(polled.size()), timeout);
  // Only the first count entries belong to the toolkit. The caller's fds appended after them are
  // polled but not reported, so the caller reads them itself.
  g_main_context_check(context, priority, polled.data(), count);
  g_main_context_dispatch(context);
  g_main_context_release(context);
}

bool TrayHostPresent() {
  GdkDisplay* display = gdk_display_get_default();
  // On X11, a tray is present when some client owns the system-tray selection of the default
  // screen, e.g. "_NET_SYSTEM_TRAY_S0" for screen 0.
  if (display && GDK_IS_X11_DISPLAY(display)) {
    Display* x = GDK_DISPLAY_XDISPLAY(display);
    const std::string selection = "_NET_SYSTEM_TRAY_S" + std::to_string(DefaultScreen(x));
    if (XGetSelectionOwner(x, XInternAtom(x, selection.c_str(), False)) != None) return true;
  }
  GDBusConnection* bus = g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, nullptr);
  if (!bus) return false;
  // NO_AUTO_START keeps the call from starting a watcher, and the 1000 ms timeout limits how long
  // this can block.
  GVariant* reply = g_dbus_connection_call_sync(
      bus, kWatcherName, "/StatusNotifierWatcher", "org.freedesktop.DBus.Properties", "Get",
      g_variant_new("(ss)", kWatcherName, "IsStatusNotifierHostRegistered"), G_VARIANT_TYPE("(v)"),
      G_DBUS_CALL_FLAGS_NO_AUTO_START, 1000, nullptr, nullptr);
  g_object_unref(bus);
  if (!reply) return false;
  GVariant* value = nullptr;
  g_variant_get(reply, "(v)", &value);
  // A reply that is not a boolean counts as no host.
  const bool registered =
      g_variant_is_of_type(value, G_VARIANT_TYPE_BOOLEAN) && g_variant_get_boolean(value);
  g_variant_unref(value);
  g_variant_unref(reply);
  return registered;
}

}  // namespace ui
