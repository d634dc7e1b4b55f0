#include "desktop/desktop_icons.h"

#include <algorithm>

namespace desktop {

DS_Desktop::DS_Desktop(std::function<IconList*()> find_desktop_list, HostedView* view)
    : findDesktopList_(std::move(find_desktop_list)), viewToHost_(view) {}

bool DS_Desktop::Attach() {
  view_ = viewToHost_;
  if (view_ == nullptr) return false;
  // Shown by the first synchronisation, once its icons are where the desktop has them.
  view_->ShowWindow(false);
  return true;
}

IconList* DS_Desktop::HostedList() const { return view_ ? view_->List() : nullptr; }

bool DS_Desktop::HostedViewVisible() const { return view_ && view_->IsWindowVisible(); }

bool DS_Desktop::IconsVisible() {
  if (HostedViewVisible() && HostedList()) return HostedList()->IsVisible();
  IconList* desktop = findDesktopList_();
  return desktop && desktop->IsVisible();
}

void DS_Desktop::ToggleIcons() {
  IconList* target = HostedList() ? HostedList() : findDesktopList_();
  const bool visible = target && target->IsVisible();
  if (target) target->Show(!visible);
  if (overlay_) overlay_->SetDrawOverlay(target && target->IsVisible());
}

bool DS_Desktop::ReadDesktopIcons(IconMap& map) {
  IconList* desktop = findDesktopList_();
  if (!desktop) return false;
  const int count = desktop->ItemCount();
  for (int i = 0; i < count; ++i) {
    auto text = desktop->ItemText(i);
    if (!text) continue;
    auto position = desktop->ItemPosition(i);
    if (!position) continue;
    map[*text] = IconRecord{position->x, position->y, i};
  }
  return count != 0;
}

void DS_Desktop::OnBeginDrag() {
  // A drag that ended where it began moved nothing: this one replaces it.
  draggedItems_.clear();
  dragStart_.reset();
  IconList* hosted = HostedList();
  if (!hosted) return;
  draggedItems_ = hosted->SelectedItems();
  if (!draggedItems_.empty()) dragStart_ = hosted->ItemPosition(draggedItems_.front());
}

void DS_Desktop::OnListPainted() {
  if (IconList* hosted = HostedList()) ComputeIconBounds(*hosted);
  if (overlay_) overlay_->UpdateIconOverlay(iconBounds_);
}

bool DS_Desktop::SyncIcons() {
  if (HostedViewVisible() && !IconsVisible()) return false;  // hidden by the user
  IconList* hosted = HostedList();
  if (!hosted) return false;  // nothing hosted: the desktop's own icons need nothing
  const int count = hosted->ItemCount();

  if (count == itemCount_) {
    if (draggedItems_.empty()) return false;
    ReplicateDrag(*hosted);
    return true;
  }

  hosted->MoveTo(Point{0, -hosted->HeaderHeight()});
  ReadDesktopIcons(iconMap_);
  IconList* desktop = findDesktopList_();
  const bool out_of_sight = !desktop || desktop->PlacesEveryItem();
  for (int i = 0; i < count; ++i) {
    auto text = hosted->ItemText(i);
    auto found = text ? iconMap_.find(*text) : iconMap_.end();
    if (found != iconMap_.end()) {
      hosted->SetItemPosition(i, Point{found->second.x, found->second.y});
    } else if (out_of_sight) {
      hosted->SetItemPosition(i, kOutOfSight);
    }
  }
  itemCount_ = count;
  MatchIconSize(*hosted);
  ComputeIconBounds(*hosted);
  view_->ShowWindow(true);
  if (!(desktop && desktop->IsVisible())) hosted->Show(false);
  return true;
}

void DS_Desktop::ReplicateDrag(IconList& hosted) {
  // The drag is still going on while the first dragged icon stands where it stood.
  if (dragStart_ && hosted.ItemPosition(draggedItems_.front()) == dragStart_) return;
  IconList* desktop = findDesktopList_();
  for (int index : draggedItems_) {
    auto text = hosted.ItemText(index);
    auto position = hosted.ItemPosition(index);
    if (!text || !position) continue;
    auto record = iconMap_.find(*text);
    if (record == iconMap_.end()) {
      // An icon the desktop never showed has no place of its own to move there, unless the
      // desktop takes in icons placed by hand.
      const int added = desktop ? desktop->AddItem(*text, *position) : -1;
      if (added >= 0) iconMap_[*text] = IconRecord{position->x, position->y, added};
      continue;
    }
    record->second.x = position->x;
    record->second.y = position->y;
    if (desktop) desktop->SetItemPosition(record->second.index, *position);
  }
  draggedItems_.clear();
  dragStart_.reset();
  ComputeIconBounds(hosted);
  if (overlay_) overlay_->UpdateIconOverlay(iconBounds_);
}

void DS_Desktop::MatchIconSize(IconList& hosted) {
  IconList* desktop = findDesktopList_();
  auto desktop_icon = desktop ? desktop->IconRect(0) : std::nullopt;
  const int d = desktop_icon ? desktop_icon->Height() : 0;
  if (d == 0) return;
  auto hosted_height = [&hosted] {
    auto rect = hosted.IconRect(0);
    return rect ? rect->Height() : 0;
  };
  int h = hosted_height();
  // Stop as soon as a zoom step changes nothing: the list is at the end of its sizes.
  auto step_towards = [&](int delta, auto still_off) {
    while (still_off(h)) {
      hosted.ZoomIcons(delta);
      const int next = hosted_height();
      if (next == h) return;
      h = next;
    }
  };
  step_towards(-120, [d](int height) { return height > d; });
  step_towards(+120, [d](int height) { return height < d; });
}

void DS_Desktop::ComputeIconBounds(IconList& hosted) {
  const Rect window = hosted.WindowRect();
  Rect bounds{window.right, window.bottom, window.left, window.top};
  const int count = hosted.ItemCount();
  for (int i = 0; i < count; ++i) {
    auto item = hosted.SelectBounds(i);
    if (!item || item->left > window.right || item->top > window.bottom) continue;
    bounds.left = std::min(bounds.left, item->left);
    bounds.top = std::min(bounds.top, item->top);
    bounds.right = std::max(bounds.right, item->right);
    // One item height of slack below: the overlay pass may reach a little further, never less.
    bounds.bottom = std::max(bounds.bottom, item->bottom + item->Height());
  }
  iconBounds_ = bounds;
}

}  // namespace desktop
