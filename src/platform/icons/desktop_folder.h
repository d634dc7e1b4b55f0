#pragma once
// The user's desktop folder as its icons show it: every file with the name and icon the desktop
// shows for it, and a file monitor that reports files that appear, vanish, are renamed or change.
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "platform/icons/gobject_ref.h"

typedef struct _GFile GFile;
typedef struct _GFileMonitor GFileMonitor;
typedef struct _GIcon GIcon;

namespace icons {

struct FolderEntry {
  std::string name;   // the file's name in the folder, as on disk
  std::string label;  // what the desktop shows: the display name, or a launcher's own name
  std::string uri;
  std::string path;
  std::string contentType;
  GObjectRef<GIcon> icon;
  bool launcher = false;    // a .desktop launcher: started, not opened
  bool executable = false;  // the user may run it: a launcher of their own making
};

class DesktopFolder {
 public:
  class Listener {
   public:
    virtual ~Listener() = default;
    // A file appeared (or came back from being hidden).
    virtual void OnEntryAdded(FolderEntry entry) = 0;
    virtual void OnEntryRemoved(const std::string& name) = 0;
    virtual void OnEntryRenamed(const std::string& old_name, FolderEntry entry) = 0;
    // Its contents or attributes changed: a launcher may have a new name or icon.
    virtual void OnEntryChanged(FolderEntry entry) = 0;
  };

  // The folder at path, watched from now on; reports reach the listener through the thread's
  // main loop. Hidden and backup files are left out, as desktops do.
  DesktopFolder(std::string path, Listener& listener);
  ~DesktopFolder();
  DesktopFolder(const DesktopFolder&) = delete;
  DesktopFolder& operator=(const DesktopFolder&) = delete;

  // What is in it now.
  std::vector<FolderEntry> Entries() const;
  const std::string& Path() const { return path_; }

  // The user's desktop folder (XDG_DESKTOP_DIR of user-dirs.dirs, else ~/Desktop).
  static std::string UserDesktop();

 private:
  static void OnMonitorEvent(GFileMonitor* monitor, GFile* file, GFile* other, int event,
                             void* self);

  std::string path_;
  Listener& listener_;
  GFileMonitor* monitor_ = nullptr;
};

// The entry of one file; nothing when it cannot be read or is hidden.
std::optional<FolderEntry> LoadEntry(GFile* file);

}  // namespace icons
