#pragma once
// What the user can do with desktop icons: open them (a launcher starts its program, any other
// file opens in its default application), open them with another application, rename them, move
// them to the trash, show them in the file manager; and the context menu that offers all of it.
// Programs are started through GIO, never through a shell; failures are shown in a message.
#include <string>
#include <vector>

#include "platform/icons/desktop_folder.h"
#include "platform/icons/icon_grid.h"

namespace icons {

// A launcher whose file the user may not run asks first, and is marked runnable when the user
// trusts it.
void OpenEntry(const FolderEntry& entry);
void OpenWith(const FolderEntry& entry);
void AskRename(const FolderEntry& entry);
void MoveToTrash(const std::vector<FolderEntry>& entries);
// Through the file manager's own interface where one answers; else the folder is opened.
void ShowInFileManager(const std::vector<FolderEntry>& entries, const std::string& folder_path);

// The context menu of the selected icons: one at a time, the previous one going when the next
// comes (its items may still be activating), the last one with its owner.
class IconMenu {
 public:
  IconMenu() = default;
  ~IconMenu();
  IconMenu(const IconMenu&) = delete;
  IconMenu& operator=(const IconMenu&) = delete;

  // Shows the menu of `entries` at a point of the screen.
  void Popup(const std::vector<FolderEntry>& entries, Point at, const std::string& folder_path);

 private:
  void* menu_ = nullptr;  // the GtkWidget shown last
};

}  // namespace icons
