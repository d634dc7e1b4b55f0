#pragma once
// The desktop icons on Linux: our live view of the desktop folder is the hosted icon list, and
// the desktop's own icons are where the user placed them, in our view (kept in a file of ours)
// or before that on a file manager's desktop. DS_Desktop keeps the two in step as it does
// elsewhere: the view starts from the placed positions and its size, and icons the user drags
// are placed, and so kept for the next start. The view's pixels are the player's icon overlay.
#include <string>
#include <vector>

#include "desktop/desktop_icons.h"
#include "platform/icons/folder_view.h"
#include "platform/icons/placed_icons.h"
#include "platform/window/messages.h"
#include "player/player_port.h"

namespace desktop {

// Icons placed by hand, as the view's cells: read once, kept in our file as the user moves them.
// It lists only those icons; the others are the view's to lay out.
class PlacedIconList : public IconList {
 public:
  // Ours (from path) over the file manager's, which may give its icon size too.
  PlacedIconList(std::string path, std::vector<icons::PlacedIcon> file_manager, int icon_size);

  bool IsVisible() override { return true; }
  void Show(bool) override {}  // the desktop's own icons are not ours to hide
  int ItemCount() override { return static_cast<int>(placed_.size()); }
  std::optional<std::string> ItemText(int index) override;
  std::optional<Point> ItemPosition(int index) override;
  void SetItemPosition(int index, Point position) override;
  std::optional<Rect> IconRect(int index) override;
  std::optional<Rect> SelectBounds(int) override { return std::nullopt; }
  std::vector<int> SelectedItems() override { return {}; }
  Rect WindowRect() override { return {}; }
  void MoveTo(Point) override {}
  int HeaderHeight() override { return 0; }
  void ZoomIcons(int) override {}
  bool PlacesEveryItem() override { return false; }
  int AddItem(const std::string& text, Point position) override;

  // The file of an icon got a new name: its place goes with it.
  void Rename(const std::string& old_name, const std::string& new_name);

 private:
  void Save();

  struct Placed {
    icons::PlacedIcon icon;
    bool ours;  // placed in our view, rather than on the file manager's desktop
  };
  std::string path_;
  std::vector<Placed> placed_;
  int iconSize_;  // 0: the size is not known
};

// The view as the hosted icon list: the window that holds it and the list can each be hidden,
// and it shows icons while both are shown.
class HostedFolderView : public HostedView, public IconList {
 public:
  explicit HostedFolderView(icons::FolderView& view) : view_(view) {}

  bool IsWindowVisible() override { return windowShown_; }
  void ShowWindow(bool show) override;
  IconList* List() override { return this; }

  bool IsVisible() override { return listShown_; }
  void Show(bool show) override;
  int ItemCount() override { return view_.ItemCount(); }
  std::optional<std::string> ItemText(int index) override;
  std::optional<Point> ItemPosition(int index) override;
  void SetItemPosition(int index, Point position) override;
  std::optional<Rect> IconRect(int index) override;
  std::optional<Rect> SelectBounds(int index) override;
  std::vector<int> SelectedItems() override { return view_.SelectedItems(); }
  Rect WindowRect() override { return {0, 0, view_.Width(), view_.Height()}; }
  // The view always fills the manager window from its corner, with no header to hide.
  void MoveTo(Point) override {}
  int HeaderHeight() override { return 0; }
  void ZoomIcons(int wheel_delta) override { view_.StepIconSize(wheel_delta > 0 ? 1 : -1); }

 private:
  bool Has(int index) const { return index >= 0 && index < view_.ItemCount(); }

  icons::FolderView& view_;
  bool windowShown_ = true;
  bool listShown_ = true;
};

class DesktopFolderIcons : private icons::FolderView::Listener, private IconOverlay {
 public:
  // The user's desktop folder over a width x height manager window; its pictures go to player.
  DesktopFolderIcons(int width, int height, player::PlayerPort& player);

  DS_Desktop& Desktop() { return desktop_; }
  // The manager window's mouse and key messages; false for the others.
  bool OnMessage(const window::Message& message) { return view_.OnMessage(message); }

 private:
  void OnPainted() override { desktop_.OnListPainted(); }
  void OnBeginDrag() override { desktop_.OnBeginDrag(); }
  void OnRenamed(const std::string& old_name, const std::string& new_name) override {
    placed_.Rename(old_name, new_name);
  }
  void UpdateIconOverlay(const Rect& icon_bounds) override;
  void SetDrawOverlay(bool draw) override { player_.SetDrawOverlay(draw); }

  player::PlayerPort& player_;
  icons::FolderView view_;
  PlacedIconList placed_;
  HostedFolderView hosted_;
  DS_Desktop desktop_;
};

}  // namespace desktop
