/*
 * Carries out actions on desktop entries and builds the context menu that offers them. Dialogs are
 * not modal. Each response handler receives its own heap copy of the entry through ConnectOwned,
 * which is deleted when the widget goes away, so the caller's entry need not outlive the call.
 * Launch reads a launcher's key file directly: a Link opens its URL, and any other type becomes a
 * GDesktopAppInfo. Every failure ends in ShowError, which takes ownership of the GError it is
 * given. IconMenu gives each item a copy of the selected entries and a function that runs one of
 * these actions on them.
 */
#include "platform/icons/folder_actions.h"

#include <gio/gdesktopappinfo.h>
#include <gtk/gtk.h>
#include <sys/stat.h>

#include <functional>

namespace icons {
namespace {

// Errors go to a message the user closes; nothing waits for it.
void ShowError(const std::string& what, GError* error) {
  // The message has no parent window and is destroyed by its own response, so callers neither wait
  // for it nor keep it.
  GtkWidget* box = gtk_message_dialog_new(nullptr, GTK_DIALOG_DESTROY_WITH_PARENT,
                                          GTK_MESSAGE_ERROR, GTK_BUTTONS_CLOSE, "%s", what.c_str());
  if (error)
    gtk_message_dialog_format_secondary_text(GTK_MESSAGE_DIALOG(box), "%s", error->message);
  gtk_window_set_position(GTK_WINDOW(box), GTK_WIN_POS_CENTER);
  g_signal_connect(box, "response", G_CALLBACK(gtk_widget_destroy), nullptr);
  gtk_widget_show(box);
  // ShowError frees the error, so a caller must not touch it after this call.
  if (error) g_error_free(error);
}

// Wraps the label in typographic quotes for use inside messages.
std::string Shown(const FolderEntry& entry) { return "\u201C" + entry.label + "\u201D"; }

GAppLaunchContext* LaunchContext() {
  // The returned context holds a reference that each caller releases after launching.
  return G_APP_LAUNCH_CONTEXT(gdk_display_get_app_launch_context(gdk_display_get_default()));
}

// A handler holding what it needs until the widget it is connected to goes away.
template <typename Data>
void ConnectOwned(gpointer widget, const char* signal, GCallback handler, Data* data) {
  // The destroy notify deletes data once the signal closure is finalized, which happens when the
  // widget is destroyed. The unary + turns the captureless lambda into the plain function pointer
  // GClosureNotify needs.
  g_signal_connect_data(
      widget, signal, handler, data,
      +[](gpointer owned, GClosure*) { delete static_cast<Data*>(owned); }, GConnectFlags(0));
}

void Launch(const FolderEntry& entry) {
  GError* error = nullptr;
  GAppLaunchContext* context = LaunchContext();
  GKeyFile* keys = g_key_file_new();
  // The load result is not checked. With nothing loaded, type is null and the key file is empty,
  // so the launch goes through the branches below with no keys.
  g_key_file_load_from_file(keys, entry.path.c_str(), G_KEY_FILE_NONE, nullptr);
  gchar* type =
      g_key_file_get_string(keys, G_KEY_FILE_DESKTOP_GROUP, G_KEY_FILE_DESKTOP_KEY_TYPE, nullptr);
  if (type && g_strcmp0(type, G_KEY_FILE_DESKTOP_TYPE_LINK) == 0) {
    // A link opens its address in the address's default application.
    gchar* url =
        g_key_file_get_string(keys, G_KEY_FILE_DESKTOP_GROUP, G_KEY_FILE_DESKTOP_KEY_URL, nullptr);
    // A Link with no URL shows the message with no error detail.
    if (!url || !g_app_info_launch_default_for_uri(url, context, &error)) {
      ShowError("Could not open " + Shown(entry) + ".", error);
    }
    g_free(url);
  } else if (GDesktopAppInfo* app = g_desktop_app_info_new_from_keyfile(keys)) {
    // The application starts with no files; only its own command line is used.
    if (!g_app_info_launch(G_APP_INFO(app), nullptr, context, &error)) {
      ShowError("Could not start " + Shown(entry) + ".", error);
    }
    g_object_unref(app);
  } else {
    ShowError(Shown(entry) + " is not a launcher that can be started.", nullptr);
  }
  g_free(type);
  g_key_file_free(keys);
  g_object_unref(context);
}

// The user trusts the launcher: it becomes runnable, as a launcher of their own making is.
void MarkRunnable(const FolderEntry& entry) {
  GFile* file = g_file_new_for_path(entry.path.c_str());
  if (GFileInfo* info = g_file_query_info(file, G_FILE_ATTRIBUTE_UNIX_MODE, G_FILE_QUERY_INFO_NONE,
                                          nullptr, nullptr)) {
    // Only the owner's execute bit is added, for example 0644 becomes 0744. A failure to set the
    // mode is ignored, and the launch goes ahead anyway.
    const guint32 mode = g_file_info_get_attribute_uint32(info, G_FILE_ATTRIBUTE_UNIX_MODE);
    g_file_set_attribute_uint32(file, G_FILE_ATTRIBUTE_UNIX_MODE, mode | S_IXUSR,
                                G_FILE_QUERY_INFO_NONE, nullptr, nullptr);
    g_object_unref(info);
  }
  g_object_unref(file);
}

// The dialog keeps its own copy of the entry for as long as it exists.
void AskToTrust(const FolderEntry& entry) {
  GtkWidget* box = gtk_message_dialog_new(
      nullptr, GtkDialogFlags(0), GTK_MESSAGE_QUESTION, GTK_BUTTONS_NONE,
      "%s is a launcher you have not marked as a program you trust.", Shown(entry).c_str());
  gtk_message_dialog_format_secondary_text(
      GTK_MESSAGE_DIALOG(box),
      "Launchers can run any command. Start it only if you know where it comes from.");
  gtk_dialog_add_buttons(GTK_DIALOG(box), "_Cancel", GTK_RESPONSE_CANCEL, "_Trust and Launch",
                         GTK_RESPONSE_ACCEPT, nullptr);
  gtk_window_set_title(GTK_WINDOW(box), "Untrusted launcher");
  gtk_window_set_position(GTK_WINDOW(box), GTK_WIN_POS_CENTER);
  ConnectOwned(box, "response", G_CALLBACK(+[](GtkDialog* dialog, gint response, gpointer data) {
                 const auto& launcher = *static_cast<FolderEntry*>(data);
                 if (response == GTK_RESPONSE_ACCEPT) {
                   // Marking comes first, so the next LoadEntry of this file reports it as
                   // executable and the question is not asked again.
                   MarkRunnable(launcher);
                   Launch(launcher);
                 }
                 // Every response, including closing the window, destroys the dialog; the
                 // destruction frees the copied entry.
                 gtk_widget_destroy(GTK_WIDGET(dialog));
               }),
               new FolderEntry(entry));
  gtk_widget_show(box);
}

// MenuChoice is everything one menu item needs when it fires, owned by that item.
struct MenuChoice {
  std::vector<FolderEntry> entries;
  std::string folder;
  std::function<void(const MenuChoice&)> run;
};

// Each item receives its own copy of the entries, so a menu stays usable after the view's
// selection changes.
void AddMenuItem(GtkWidget* menu, const char* text, bool enabled, std::vector<FolderEntry> entries,
                 const std::string& folder, std::function<void(const MenuChoice&)> run) {
  GtkWidget* item = gtk_menu_item_new_with_mnemonic(text);
  gtk_widget_set_sensitive(item, enabled);
  ConnectOwned(item, "activate", G_CALLBACK(+[](GtkMenuItem*, gpointer data) {
                 const auto* choice = static_cast<MenuChoice*>(data);
                 choice->run(*choice);
               }),
               new MenuChoice{std::move(entries), folder, std::move(run)});
  gtk_menu_shell_append(GTK_MENU_SHELL(menu), item);
}

// The fallback for showing items: the folder itself opens in the default handler for its URI.
void OpenFolder(const std::string& folder_path) {
  GFile* folder = g_file_new_for_path(folder_path.c_str());
  gchar* uri = g_file_get_uri(folder);
  GError* error = nullptr;
  GAppLaunchContext* context = LaunchContext();
  if (!g_app_info_launch_default_for_uri(uri, context, &error)) {
    ShowError("Could not show the desktop folder.", error);
  }
  g_object_unref(context);
  g_free(uri);
  g_object_unref(folder);
}

void OnApplicationChosen(GtkDialog* dialog, gint response, gpointer data) {
  const auto& entry = *static_cast<FolderEntry*>(data);
  // gtk_app_chooser_get_app_info returns a new reference, released below. Any response other than
  // OK launches nothing.
  GAppInfo* app =
      response == GTK_RESPONSE_OK ? gtk_app_chooser_get_app_info(GTK_APP_CHOOSER(dialog)) : nullptr;
  if (app) {
    GFile* target = g_file_new_for_uri(entry.uri.c_str());
    // The file list passed to the launch is a single GList node on the stack.
    GList files{target, nullptr, nullptr};
    GError* error = nullptr;
    GAppLaunchContext* context = LaunchContext();
    if (!g_app_info_launch(app, &files, context, &error)) {
      ShowError("Could not open " + Shown(entry) + ".", error);
    }
    g_object_unref(context);
    g_object_unref(target);
    g_object_unref(app);
  }
  gtk_widget_destroy(GTK_WIDGET(dialog));
}

}  // namespace

// A launcher that may already run starts directly; one that may not asks first. Any other file
// opens in its default application.
void OpenEntry(const FolderEntry& entry) {
  if (entry.launcher) {
    if (entry.executable) {
      Launch(entry);
    } else {
      AskToTrust(entry);
    }
    return;
  }
  GError* error = nullptr;
  GAppLaunchContext* context = LaunchContext();
  if (!g_app_info_launch_default_for_uri(entry.uri.c_str(), context, &error)) {
    ShowError("Could not open " + Shown(entry) + ".", error);
  }
  g_object_unref(context);
}

void OpenWith(const FolderEntry& entry) {
  GFile* file = g_file_new_for_uri(entry.uri.c_str());
  // The chooser offers applications for this file's type.
  GtkWidget* chooser = gtk_app_chooser_dialog_new(nullptr, GtkDialogFlags(0), file);
  g_object_unref(file);
  gtk_window_set_position(GTK_WINDOW(chooser), GTK_WIN_POS_CENTER);
  ConnectOwned(chooser, "response", G_CALLBACK(OnApplicationChosen), new FolderEntry(entry));
  gtk_widget_show(chooser);
}

void AskRename(const FolderEntry& entry) {
  GtkWidget* dialog =
      gtk_dialog_new_with_buttons("Rename", nullptr, GtkDialogFlags(0), "_Cancel",
                                  GTK_RESPONSE_CANCEL, "_Rename", GTK_RESPONSE_ACCEPT, nullptr);
  gtk_dialog_set_default_response(GTK_DIALOG(dialog), GTK_RESPONSE_ACCEPT);
  gtk_window_set_position(GTK_WINDOW(dialog), GTK_WIN_POS_CENTER);
  GtkWidget* box = gtk_box_new(GTK_ORIENTATION_VERTICAL, 6);
  gtk_container_set_border_width(GTK_CONTAINER(box), 12);
  GtkWidget* prompt = gtk_label_new(("New name for " + Shown(entry) + ":").c_str());
  gtk_label_set_xalign(GTK_LABEL(prompt), 0);
  GtkWidget* name = gtk_entry_new();
  // The entry shows the on-disk name converted to readable UTF-8.
  gchar* shown = g_filename_display_name(entry.name.c_str());
  gtk_entry_set_text(GTK_ENTRY(name), shown);
  gtk_entry_set_width_chars(GTK_ENTRY(name), 32);
  gtk_entry_set_activates_default(GTK_ENTRY(name), TRUE);
  gtk_box_pack_start(GTK_BOX(box), prompt, FALSE, FALSE, 0);
  gtk_box_pack_start(GTK_BOX(box), name, FALSE, FALSE, 0);
  gtk_container_add(GTK_CONTAINER(gtk_dialog_get_content_area(GTK_DIALOG(dialog))), box);
  gtk_widget_show_all(dialog);
  // The name without its extension is what the user most likely retypes.
  const gchar* dot = g_utf8_strrchr(shown, -1, '.');
  // For "report.pdf" the dot is at offset 6, so "report" is selected. With no dot, or a leading
  // dot as in ".bashrc", -1 selects the whole name.
  gtk_editable_select_region(GTK_EDITABLE(name), 0,
                             dot && dot != shown ? int(g_utf8_pointer_to_offset(shown, dot)) : -1);
  g_free(shown);
  // The text field is stored on the dialog so the response handler can find it; the dialog's
  // widget tree owns it.
  g_object_set_data(G_OBJECT(dialog), "name-entry", name);
  ConnectOwned(
      dialog, "response", G_CALLBACK(+[](GtkDialog* self, gint response, gpointer data) {
        const auto& renamed = *static_cast<FolderEntry*>(data);
        if (response == GTK_RESPONSE_ACCEPT) {
          auto* field = GTK_ENTRY(g_object_get_data(G_OBJECT(self), "name-entry"));
          const std::string wanted = gtk_entry_get_text(field);
          GFile* file = g_file_new_for_uri(renamed.uri.c_str());
          GError* error = nullptr;
          // An empty or unchanged name does nothing.
          if (!wanted.empty() && wanted != renamed.name) {
            // g_file_set_display_name returns the renamed file, which is not needed further.
            if (GFile* done = g_file_set_display_name(file, wanted.c_str(), nullptr, &error)) {
              g_object_unref(done);
            } else {
              ShowError("Could not rename " + Shown(renamed) + ".", error);
            }
          }
          g_object_unref(file);
        }
        gtk_widget_destroy(GTK_WIDGET(self));
      }),
      new FolderEntry(entry));
}

// Each entry is trashed on its own; a failure shows one message and the loop goes on.
void MoveToTrash(const std::vector<FolderEntry>& entries) {
  for (const FolderEntry& entry : entries) {
    GFile* file = g_file_new_for_uri(entry.uri.c_str());
    GError* error = nullptr;
    if (!g_file_trash(file, nullptr, &error)) {
      ShowError("Could not move " + Shown(entry) + " to the trash.", error);
    }
    g_object_unref(file);
  }
}

void ShowInFileManager(const std::vector<FolderEntry>& entries, const std::string& folder_path) {
  struct Request {
    std::vector<std::string> uris;
    std::string folder;
  };
  // The request copies the URIs, so the caller's entries may be gone before the bus answers. It is
  // deleted exactly once, on whichever path ends the exchange.
  auto* request = new Request{{}, folder_path};
  for (const FolderEntry& entry : entries) request->uris.push_back(entry.uri);
  // Asynchronous all the way: a missing session bus must not stall the desktop.
  g_bus_get(
      G_BUS_TYPE_SESSION, nullptr,
      +[](GObject*, GAsyncResult* result, gpointer data) {
        auto* asked = static_cast<Request*>(data);
        // With no session bus, the folder is opened instead.
        GDBusConnection* bus = g_bus_get_finish(result, nullptr);
        if (!bus) {
          OpenFolder(asked->folder);
          delete asked;
          return;
        }
        GVariantBuilder uris;
        g_variant_builder_init(&uris, G_VARIANT_TYPE("as"));
        for (const std::string& uri : asked->uris) g_variant_builder_add(&uris, "s", uri.c_str());
        // ShowItems takes the array of URIs and an empty startup id, and times out after 5000 ms.
        g_dbus_connection_call(
            bus, "org.freedesktop.FileManager1", "/org/freedesktop/FileManager1",
            "org.freedesktop.FileManager1", "ShowItems", g_variant_new("(ass)", &uris, ""), nullptr,
            G_DBUS_CALL_FLAGS_NONE, 5000, nullptr,
            +[](GObject* source, GAsyncResult* called, gpointer request_data) {
              auto* shown = static_cast<Request*>(request_data);
              GVariant* reply =
                  g_dbus_connection_call_finish(G_DBUS_CONNECTION(source), called, nullptr);
              if (reply) {
                g_variant_unref(reply);
              } else {
                OpenFolder(shown->folder);  // no file manager answers: the folder itself
              }
              delete shown;
            },
            asked);
        g_object_unref(bus);
      },
      request);
}

// Only the last menu shown is still held, so it is the only one destroyed here.
IconMenu::~IconMenu() {
  if (menu_) gtk_widget_destroy(static_cast<GtkWidget*>(menu_));
}

void IconMenu::Popup(const std::vector<FolderEntry>& entries, Point at,
                     const std::string& folder_path) {
  // An empty selection shows no menu and leaves any previous one in place.
  if (entries.empty()) return;
  // The previous menu is destroyed before a new one takes its place.
  if (menu_) gtk_widget_destroy(static_cast<GtkWidget*>(menu_));
  GtkWidget* menu = gtk_menu_new();
  menu_ = menu;
  // Open With and Rename act only on the first entry, so they are enabled only when exactly one
  // icon is selected.
  const bool one = entries.size() == 1;
  AddMenuItem(menu, "_Open", true, entries, folder_path, [](const MenuChoice& c) {
    for (const FolderEntry& e : c.entries) OpenEntry(e);
  });
  AddMenuItem(menu, "Open _With\u2026", one, entries, folder_path,
              [](const MenuChoice& c) { OpenWith(c.entries.front()); });
  gtk_menu_shell_append(GTK_MENU_SHELL(menu), gtk_separator_menu_item_new());
  AddMenuItem(menu, "_Rename\u2026", one, entries, folder_path,
              [](const MenuChoice& c) { AskRename(c.entries.front()); });
  AddMenuItem(menu, "Move to _Trash", true, entries, folder_path,
              [](const MenuChoice& c) { MoveToTrash(c.entries); });
  gtk_menu_shell_append(GTK_MENU_SHELL(menu), gtk_separator_menu_item_new());
  AddMenuItem(menu, "Show in _File Manager", true, entries, folder_path,
              [](const MenuChoice& c) { ShowInFileManager(c.entries, c.folder); });
  gtk_widget_show_all(menu);
  // A 1x1 rectangle on the root window anchors the menu's top-left corner at the point, given in
  // screen coordinates.
  const GdkRectangle point{at.x, at.y, 1, 1};
  gtk_menu_popup_at_rect(GTK_MENU(menu), gdk_get_default_root_window(), &point,
                         GDK_GRAVITY_NORTH_WEST, GDK_GRAVITY_NORTH_WEST, nullptr);
}

}  // namespace icons
