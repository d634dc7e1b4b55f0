/*
 * Adapts two sources to the IconList interface that DS_Desktop drives. PlacedIconList holds
 * desktop icon positions from a file of ours, merged with those a file manager saved.
 * HostedFolderView wraps the folder view whose icons are shown. DesktopFolderIcons builds the
 * folder view, the placed list from it, the hosted wrapper, and a DS_Desktop that treats the
 * placed list as the desktop's own list. It then receives DS_Desktop's overlay updates and passes
 * the view's pixels and the icon bounds on to the player.
 */
#include "desktop/folder_icons.h"

#include <algorithm>

namespace desktop {
namespace {

// Field-by-field copies between the icons library's point and rectangle and this namespace's.
Point ToPoint(icons::Point p) { return {p.x, p.y}; }
icons::Point ToIcons(Point p) { return {p.x, p.y}; }
Rect ToRect(const icons::Rect& r) { return {r.left, r.top, r.right, r.bottom}; }

}  // namespace

// ---- placed icons

PlacedIconList::PlacedIconList(std::string path, std::vector<icons::PlacedIcon> file_manager,
                               int icon_size)
    : path_(std::move(path)), iconSize_(icon_size) {
  // Our own file's entries come first and are marked ours, including any duplicates within it. A
  // file manager's entry is added, unmarked, only when no entry of that name exists yet.
  for (icons::PlacedIcon& icon : icons::ReadPlacedIcons(path_)) placed_.push_back({icon, true});
  // Ours win over the file manager's for the same icon.
  for (icons::PlacedIcon& icon : file_manager) {
    const bool known = std::any_of(placed_.begin(), placed_.end(),
                                   [&](const Placed& p) { return p.icon.name == icon.name; });
    if (!known) placed_.push_back({std::move(icon), false});
  }
}

std::optional<std::string> PlacedIconList::ItemText(int index) {
  if (index < 0 || index >= ItemCount()) return std::nullopt;
  return placed_[static_cast<size_t>(index)].icon.name;
}

std::optional<Point> PlacedIconList::ItemPosition(int index) {
  if (index < 0 || index >= ItemCount()) return std::nullopt;
  return ToPoint(placed_[static_cast<size_t>(index)].icon.at);
}

void PlacedIconList::SetItemPosition(int index, Point position) {
  if (index < 0 || index >= ItemCount()) return;
  // Setting a position makes the entry ours, so a file manager's icon moved here is written to our
  // file from then on. Every move rewrites the whole file.
  placed_[static_cast<size_t>(index)] = {{*ItemText(index), ToIcons(position)}, true};
  Save();
}

// Without a known icon size (0) there is no rectangle, and DS_Desktop's MatchIconSize then leaves
// the hosted icon size alone. For example, an icon at (40, 80) with size 48 spans from (40, 80) to
// (88, 128).
std::optional<Rect> PlacedIconList::IconRect(int index) {
  if (iconSize_ == 0 || index < 0 || index >= ItemCount()) return std::nullopt;
  const icons::Point at = placed_[static_cast<size_t>(index)].icon.at;
  return Rect{at.x, at.y, at.x + iconSize_, at.y + iconSize_};
}

// Appended as ours and saved. The returned index is the last place, which DS_Desktop records, so
// this never answers -1.
int PlacedIconList::AddItem(const std::string& text, Point position) {
  placed_.push_back({{text, ToIcons(position)}, true});
  Save();
  return ItemCount() - 1;
}

// Every entry with the old name is renamed, but the file is written only when one of them is ours,
// since no other entry is saved.
void PlacedIconList::Rename(const std::string& old_name, const std::string& new_name) {
  bool renamed = false;
  for (Placed& placed : placed_) {
    if (placed.icon.name == old_name) placed.icon.name = new_name, renamed = placed.ours || renamed;
  }
  if (renamed) Save();
}

void PlacedIconList::Save() {
  // Only what was placed here: the file manager's own placements stay in its own file.
  std::vector<icons::PlacedIcon> ours;
  for (const Placed& placed : placed_) {
    if (placed.ours) ours.push_back(placed.icon);
  }
  icons::WritePlacedIcons(path_, ours);
}

// ---- the hosted view

void HostedFolderView::ShowWindow(bool show) {
  // The view is visible only while both the window and the list are shown. So ShowWindow(true)
  // from the first synchronisation keeps hidden icons that Show(false) hid, and the reverse holds
  // too.
  windowShown_ = show;
  view_.SetVisible(windowShown_ && listShown_);
}

void HostedFolderView::Show(bool show) {
  listShown_ = show;
  view_.SetVisible(windowShown_ && listShown_);
}

std::optional<std::string> HostedFolderView::ItemText(int index) {
  if (!Has(index)) return std::nullopt;
  return view_.ItemName(index);
}

std::optional<Point> HostedFolderView::ItemPosition(int index) {
  if (!Has(index)) return std::nullopt;
  return ToPoint(view_.ItemPosition(index));
}

void HostedFolderView::SetItemPosition(int index, Point position) {
  if (Has(index)) view_.SetItemPosition(index, ToIcons(position));
}

std::optional<Rect> HostedFolderView::IconRect(int index) {
  if (!Has(index)) return std::nullopt;
  return ToRect(view_.IconRect(index));
}

// These are the view's whole item bounds, not the icon alone; ComputeIconBounds unites them.
std::optional<Rect> HostedFolderView::SelectBounds(int index) {
  if (!Has(index)) return std::nullopt;
  return ToRect(view_.ItemBounds(index));
}

// ---- all of it

namespace {

// Ours, over those a file manager's desktop saved, as cells of the view, with its icon size.
PlacedIconList PlacedIcons(const icons::FolderView& view) {
  // The file manager's positions are turned into cells of the view. Without its file there are no
  // such icons, and the icon size is 0.
  const auto file_manager = icons::ReadPcmanfmDesktop(icons::ConfigHome());
  std::vector<icons::PlacedIcon> cells;
  if (file_manager) {
    for (const icons::PlacedIcon& icon : file_manager->icons) {
      cells.push_back({icon.name, view.CellForIcon(icon.at)});
    }
  }
  return PlacedIconList(icons::PlacedIconsPath(), std::move(cells),
                        file_manager ? file_manager->iconSize : 0);
}

}  // namespace

// placed_ and hosted_ are built from view_, and desktop_ keeps pointers to both. Its lookup always
// gives the placed list, never null.
DesktopFolderIcons::DesktopFolderIcons(int width, int height, player::PlayerPort& player)
    : player_(player),
      view_(icons::DesktopFolder::UserDesktop(), width, height, *this),
      placed_(PlacedIcons(view_)),
      hosted_(view_),
      desktop_([this] { return &placed_; }, &hosted_) {
  // With this as the overlay, repaints and drag updates from DS_Desktop reach the player through
  // UpdateIconOverlay.
  desktop_.SetOverlay(this);
}

// The bounds are widened by the view's transient bounds before they reach the player.
void DesktopFolderIcons::UpdateIconOverlay(const Rect& icon_bounds) {
  // Icons on the move or a rubber band may reach past the icons where they stand.
  const icons::Rect bounds =
      icons::Rect{icon_bounds.left, icon_bounds.top, icon_bounds.right, icon_bounds.bottom}.Union(
          view_.TransientBounds());
  // The image is the whole view's pixels with its width, height and stride, sent together with the
  // bounds.
  player_.UpdateIconOverlay(
      player::IconImage{view_.Pixels(), view_.Width(), view_.Height(), view_.Stride()},
      player::IconBounds{bounds.left, bounds.top, bounds.right, bounds.bottom});
}

}  // namespace desktop
