#pragma once
// A live view of the desktop folder over the wallpaper: its icons laid out on the desktop's grid
// or where they were placed, painted into 32-bit pixels of the window's size (which the player
// blends over the scene), and answering the user's clicks, drags and keys on the manager window.
// It paints only when something changed, once the main loop is idle.
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/icons/desktop_folder.h"
#include "platform/icons/folder_actions.h"
#include "platform/icons/icon_art.h"
#include "platform/icons/icon_grid.h"
#include "platform/icons/icon_selection.h"
#include "platform/window/messages.h"

namespace icons {

class FolderView : private DesktopFolder::Listener {
 public:
  class Listener {
   public:
    virtual ~Listener() = default;
    // The pixels were painted again.
    virtual void OnPainted() = 0;
    // The user started to drag the selected icons.
    virtual void OnBeginDrag() = 0;
    // An icon's file was renamed (here or elsewhere); the icon keeps its place.
    virtual void OnRenamed(const std::string& old_name, const std::string& new_name) = 0;
  };

  // The icons of the folder at folder_path over a width x height window, hidden at first.
  FolderView(std::string folder_path, int width, int height, Listener& listener);
  ~FolderView() override;
  FolderView(const FolderView&) = delete;
  FolderView& operator=(const FolderView&) = delete;

  // ---- the icons, by index
  int ItemCount() const { return static_cast<int>(items_.size()); }
  const std::string& ItemName(int index) const;
  // The top left corner of the icon's cell.
  Point ItemPosition(int index) const;
  // Puts an icon there for good: it stays until moved again, and the icons nobody placed keep
  // out of its way.
  void SetItemPosition(int index, Point position);
  Rect IconRect(int index) const;
  // Everything painted for the icon: where it is clicked, and what its selection covers.
  Rect ItemBounds(int index) const;
  std::vector<int> SelectedItems() const { return selection_.Selected(); }
  // The cell whose icon image has its top left corner at `icon`.
  Point CellForIcon(Point icon) const;

  int IconSize() const { return metrics_.iconSize; }
  // The next smaller (direction -1) or larger (+1) icon size; false when there is none.
  bool StepIconSize(int direction);

  bool Visible() const { return visible_; }
  void SetVisible(bool visible);

  // ---- the painted pixels: blue, green, red, alpha, premultiplied, top row first
  int Width() const { return width_; }
  int Height() const { return height_; }
  int Stride() const;
  const uint8_t* Pixels() const;
  // What is painted besides the icons where they stand: the rubber band, icons being dragged.
  Rect TransientBounds() const;
  // Paints now what changed (otherwise done when the main loop is idle).
  void PaintNow();

  // ---- the user's input: mouse and key messages of the manager window (false for others)
  bool OnMessage(const window::Message& message);

 private:
  struct Item {
    FolderEntry entry;
    Point position;
    bool placed = false;  // given its place by hand; otherwise laid out on the grid
    bool laidOut = false;
    std::unique_ptr<IconArt> art;
  };
  // What a held left button is doing.
  struct Press {
    Point start;
    int item = -1;  // -1: on no icon, which draws a rubber band
    bool shift = false, control = false;
    bool dragging = false;
    Point offset;
  };

  void OnEntryAdded(FolderEntry entry) override;
  void OnEntryRemoved(const std::string& name) override;
  void OnEntryRenamed(const std::string& old_name, FolderEntry entry) override;
  void OnEntryChanged(FolderEntry entry) override;

  int Find(const std::string& name) const;
  void Append(FolderEntry entry);
  void MakeArt(Item& item);
  void Layout();
  std::vector<Rect> ClickRects() const;
  int ItemAt(Point p) const;
  std::vector<FolderEntry> SelectedEntries() const;
  Point ScreenCentre(int index) const;
  Rect BandRect() const;
  void Invalidate();
  void Paint();

  void OnButtonDown(Point at, uintptr_t keys, bool double_click);
  void OnMouseMove(Point at);
  void OnButtonUp(Point at);
  void OnRightButton(Point at, bool down);
  void OnKey(uintptr_t key, uintptr_t keys);

  Listener& listener_;
  int width_, height_;
  LabelFont font_;
  CellMetrics metrics_;
  std::vector<Item> items_;
  IconSelection selection_;
  std::optional<Press> press_;
  std::optional<Point> bandEnd_;
  bool visible_ = false;
  // Until the icons are first shown, those nobody placed are laid out afresh each time: the
  // places given at the start must not leave gaps.
  bool shownOnce_ = false;
  // Painting: a cairo image surface and what was painted on it last.
  struct Surface;
  std::unique_ptr<Surface> surface_;
  Rect painted_;
  unsigned idleSource_ = 0;
  IconMenu menu_;
  DesktopFolder folder_;  // last: its reports reach everything above
};

}  // namespace icons
