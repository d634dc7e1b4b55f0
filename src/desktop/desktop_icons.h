#pragma once
// The desktop icons: our hosted copy of the desktop's icon list kept at the positions and size of
// the desktop's own icons, icons dragged in the copy moved to the same place on the desktop, and
// the "Show desktop icons" command.
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace desktop {

struct Point {
  int x = 0;
  int y = 0;
  bool operator==(const Point&) const = default;
};

struct Rect {
  int left = 0;
  int top = 0;
  int right = 0;
  int bottom = 0;
  int Height() const { return bottom - top; }
  bool operator==(const Rect&) const = default;
};

// An icon list: the desktop's own, or the one of the view we host. Queries of a single item
// answer nothing when the item cannot be read.
class IconList {
 public:
  virtual ~IconList() = default;
  virtual bool IsVisible() = 0;
  virtual void Show(bool show) = 0;
  virtual int ItemCount() = 0;
  virtual std::optional<std::string> ItemText(int index) = 0;
  virtual std::optional<Point> ItemPosition(int index) = 0;
  virtual void SetItemPosition(int index, Point position) = 0;
  virtual std::optional<Rect> IconRect(int index) = 0;
  virtual std::optional<Rect> SelectBounds(int index) = 0;
  virtual std::vector<int> SelectedItems() = 0;
  virtual Rect WindowRect() = 0;
  virtual void MoveTo(Point position) = 0;
  // Height of the list's column header, 0 without one.
  virtual int HeaderHeight() = 0;
  // Control + mouse wheel by delta (+120 or -120): the list's own icon-size zoom.
  virtual void ZoomIcons(int wheel_delta) = 0;
  // A desktop list that keeps only the icons placed by hand leaves the others where the hosted
  // view laid them out, and takes in icons newly placed there (AddItem: the new index, or -1
  // when the list cannot take one).
  virtual bool PlacesEveryItem() { return true; }
  virtual int AddItem(const std::string&, Point) { return -1; }
};

// The desktop folder view we host inside the manager window.
class HostedView {
 public:
  virtual ~HostedView() = default;
  virtual bool IsWindowVisible() = 0;
  virtual void ShowWindow(bool show) = 0;
  // Its icon list, or null.
  virtual IconList* List() = 0;
};

// The player's overlay of the hosted icons over the scene.
class IconOverlay {
 public:
  virtual ~IconOverlay() = default;
  // The hosted icons were painted again; icon_bounds hold every icon (empty: right < left).
  virtual void UpdateIconOverlay(const Rect& icon_bounds) = 0;
  virtual void SetDrawOverlay(bool draw) = 0;
};

struct IconRecord {
  int x = 0;
  int y = 0;
  int index = 0;
};

using IconMap = std::map<std::string, IconRecord>;

// Hosted icons are put here when the desktop does not show them: out of sight.
inline constexpr Point kOutOfSight{10000, 10000};

class DS_Desktop {
 public:
  // find_desktop_list gives the desktop's own icon list, or null where there is none; view is
  // the desktop folder view to host, null where there is none.
  explicit DS_Desktop(std::function<IconList*()> find_desktop_list, HostedView* view = nullptr);

  // Hosts the desktop folder view; false when there is none to host.
  bool Attach();
  void SetOverlay(IconOverlay* overlay) { overlay_ = overlay; }

  bool IconsVisible();
  void ToggleIcons();
  // Once per timer tick.
  bool SyncIcons();
  // Fills the map from the desktop's own list; false when it has no items or cannot be read.
  bool ReadDesktopIcons(IconMap& map);
  // A drag started in the hosted list: remember its selected items and where they stood.
  void OnBeginDrag();
  // The hosted list painted itself again: the overlay takes the new picture.
  void OnListPainted();

  const IconMap& Icons() const { return iconMap_; }
  const Rect& IconBounds() const { return iconBounds_; }
  const std::vector<int>& DraggedItems() const { return draggedItems_; }

 private:
  IconList* HostedList() const;
  bool HostedViewVisible() const;
  void ReplicateDrag(IconList& hosted);
  void MatchIconSize(IconList& hosted);
  void ComputeIconBounds(IconList& hosted);

  std::function<IconList*()> findDesktopList_;
  HostedView* viewToHost_;
  HostedView* view_ = nullptr;  // once attached
  IconOverlay* overlay_ = nullptr;
  // -1 until the first synchronisation, which an empty desktop needs as much as any other.
  int itemCount_ = -1;
  IconMap iconMap_;
  std::vector<int> draggedItems_;
  std::optional<Point> dragStart_;  // of the first dragged item
  Rect iconBounds_;
};

}  // namespace desktop
