/*
 * Builds one entry per file of a folder and watches the folder for changes. LoadEntry queries one
 * file's attributes through GIO, leaves hidden and backup files out, and fills a FolderEntry. A
 * launcher then has its label and icon replaced from its own key file. DesktopFolder lists the
 * folder by running LoadEntry on each child, and a directory monitor passes each change event
 * through OnMonitorEvent to the listener. The destructor disconnects the handler before the
 * monitor is released, so no event reaches a destroyed folder.
 */
#include "platform/icons/desktop_folder.h"

#include <gio/gio.h>

namespace icons {
namespace {

// Every attribute LoadEntry reads is fetched in this one query; the thumbnail path is included so
// that pictures can show their own content.
constexpr char kAttributes[] = G_FILE_ATTRIBUTE_STANDARD_NAME
    "," G_FILE_ATTRIBUTE_STANDARD_DISPLAY_NAME "," G_FILE_ATTRIBUTE_STANDARD_ICON
    "," G_FILE_ATTRIBUTE_STANDARD_CONTENT_TYPE "," G_FILE_ATTRIBUTE_STANDARD_IS_HIDDEN
    "," G_FILE_ATTRIBUTE_STANDARD_IS_BACKUP "," G_FILE_ATTRIBUTE_ACCESS_CAN_EXECUTE
    "," G_FILE_ATTRIBUTE_THUMBNAIL_PATH;

// The suffix test needs more than 8 characters, so a file named just ".desktop" is not a launcher.
// For "app.desktop" (11 characters) the comparison starts at offset 3.
bool IsLauncher(const std::string& name, const std::string& content_type) {
  return content_type == "application/x-desktop" ||
         (name.size() > 8 && name.compare(name.size() - 8, 8, ".desktop") == 0);
}

// A launcher shows the name and icon it gives itself (in the user's language).
void ReadLauncher(FolderEntry& entry) {
  GKeyFile* keys = g_key_file_new();
  // A key file that fails to load leaves the label and icon taken from the file info.
  if (g_key_file_load_from_file(keys, entry.path.c_str(), G_KEY_FILE_NONE, nullptr)) {
    if (gchar* name = g_key_file_get_locale_string(keys, G_KEY_FILE_DESKTOP_GROUP,
                                                   G_KEY_FILE_DESKTOP_KEY_NAME, nullptr, nullptr)) {
      // An empty Name keeps the display name rather than an empty label.
      if (*name) entry.label = name;
      g_free(name);
    }
    if (gchar* icon = g_key_file_get_string(keys, G_KEY_FILE_DESKTOP_GROUP,
                                            G_KEY_FILE_DESKTOP_KEY_ICON, nullptr)) {
      if (*icon) {
        // The string may be a theme icon name or a path; if it cannot be parsed, the icon from the
        // file info stays.
        if (GIcon* own = g_icon_new_for_string(icon, nullptr))
          entry.icon = GObjectRef<GIcon>::Take(own);
      }
      g_free(icon);
    }
  }
  g_key_file_free(keys);
}

}  // namespace

std::optional<FolderEntry> LoadEntry(GFile* file) {
  // The query fails when the file has vanished since it was reported, for example when it was
  // created and deleted at once; the result is then empty.
  GFileInfo* info = g_file_query_info(file, kAttributes, G_FILE_QUERY_INFO_NONE, nullptr, nullptr);
  if (!info) return std::nullopt;
  std::optional<FolderEntry> entry;
  // Hidden and backup files still reach the unref below and return an empty optional.
  if (!g_file_info_get_is_hidden(info) && !g_file_info_get_is_backup(info)) {
    entry.emplace();
    entry->name = g_file_info_get_name(info);
    const char* display = g_file_info_get_display_name(info);
    entry->label = display ? display : entry->name;
    gchar* uri = g_file_get_uri(file);
    entry->uri = uri;
    g_free(uri);
    // A file with no local path leaves path empty, which keeps launcher false below.
    if (gchar* path = g_file_get_path(file)) {
      entry->path = path;
      g_free(path);
    }
    if (const char* type = g_file_info_get_content_type(info)) entry->contentType = type;
    entry->executable =
        g_file_info_get_attribute_boolean(info, G_FILE_ATTRIBUTE_ACCESS_CAN_EXECUTE);
    // A thumbnail the user's other programs already made shows a picture's own content.
    const char* thumbnail =
        g_file_info_get_attribute_byte_string(info, G_FILE_ATTRIBUTE_THUMBNAIL_PATH);
    if (thumbnail && *thumbnail) {
      GFile* thumbnail_file = g_file_new_for_path(thumbnail);
      entry->icon = GObjectRef<GIcon>::Take(g_file_icon_new(thumbnail_file));
      g_object_unref(thumbnail_file);
    } else if (GIcon* icon = g_file_info_get_icon(info)) {
      // g_file_info_get_icon does not hand over a reference and info is released at the end, so
      // this uses Share, not the Take that the newly created icons use.
      entry->icon = GObjectRef<GIcon>::Share(icon);
    }
    entry->launcher = IsLauncher(entry->name, entry->contentType) && !entry->path.empty();
    if (entry->launcher) ReadLauncher(*entry);
  }
  g_object_unref(info);
  return entry;
}

DesktopFolder::DesktopFolder(std::string path, Listener& listener)
    : path_(std::move(path)), listener_(listener) {
  GFile* folder = g_file_new_for_path(path_.c_str());
  // WATCH_MOVES reports renames and moves as single events instead of delete and create pairs. If
  // the monitor cannot be made, monitor_ stays null and the folder is only listed, never watched.
  monitor_ = g_file_monitor_directory(folder, G_FILE_MONITOR_WATCH_MOVES, nullptr, nullptr);
  g_object_unref(folder);
  if (monitor_) g_signal_connect(monitor_, "changed", G_CALLBACK(OnMonitorEvent), this);
}

DesktopFolder::~DesktopFolder() {
  if (!monitor_) return;
  // The handler is disconnected before the cancel, so nothing calls back with this pointer once
  // destruction has begun.
  g_signal_handlers_disconnect_by_data(monitor_, this);
  g_file_monitor_cancel(monitor_);
  g_object_unref(monitor_);
}

std::vector<FolderEntry> DesktopFolder::Entries() const {
  std::vector<FolderEntry> entries;
  GFile* folder = g_file_new_for_path(path_.c_str());
  // Only names are asked for here, because LoadEntry runs its own full query on each child.
  GFileEnumerator* children = g_file_enumerate_children(folder, G_FILE_ATTRIBUTE_STANDARD_NAME,
                                                        G_FILE_QUERY_INFO_NONE, nullptr, nullptr);
  if (children) {
    GFileInfo* info = nullptr;
    GFile* child = nullptr;
    // The enumerator owns info and child until the next step. The loop ends when info is null,
    // either at the end or on an error, and returns what was read so far.
    while (g_file_enumerator_iterate(children, &info, &child, nullptr, nullptr) && info) {
      if (auto entry = LoadEntry(child)) entries.push_back(std::move(*entry));
    }
    g_object_unref(children);
  }
  g_object_unref(folder);
  return entries;
}

std::string DesktopFolder::UserDesktop() {
  const char* desktop = g_get_user_special_dir(G_USER_DIRECTORY_DESKTOP);
  if (desktop && *desktop) return desktop;
  // Used when no desktop directory is configured or it is empty.
  return std::string(g_get_home_dir()) + "/Desktop";
}

void DesktopFolder::OnMonitorEvent(GFileMonitor*, GFile* file, GFile* other, int event,
                                   void* self) {
  auto& listener = static_cast<DesktopFolder*>(self)->listener_;
  // The name is taken before the switch because a removal can report only the name; the file
  // itself may be gone.
  gchar* base = g_file_get_basename(file);
  const std::string name = base ? base : "";
  g_free(base);
  switch (static_cast<GFileMonitorEvent>(event)) {
    case G_FILE_MONITOR_EVENT_CREATED:
    case G_FILE_MONITOR_EVENT_MOVED_IN:
      if (auto entry = LoadEntry(file)) listener.OnEntryAdded(std::move(*entry));
      break;
    case G_FILE_MONITOR_EVENT_DELETED:
    case G_FILE_MONITOR_EVENT_MOVED_OUT:
      listener.OnEntryRemoved(name);
      break;
    case G_FILE_MONITOR_EVENT_RENAMED:
      // Renamed to a hidden name, it is gone from the desktop.
      if (auto entry = other ? LoadEntry(other) : std::nullopt) {
        listener.OnEntryRenamed(name, std::move(*entry));
      } else {
        listener.OnEntryRemoved(name);
      }
      break;
    case G_FILE_MONITOR_EVENT_CHANGED:
    case G_FILE_MONITOR_EVENT_CHANGES_DONE_HINT:
    case G_FILE_MONITOR_EVENT_ATTRIBUTE_CHANGED:
      // A single write can raise several of these events, so the listener may receive repeated
      // change reports for one file.
      if (auto entry = LoadEntry(file)) listener.OnEntryChanged(std::move(*entry));
      break;
    default:
      break;
  }
}

}  // namespace icons
