#include "desktop/desktop_icons.h"

#include <algorithm>

namespace desktop {

DS_Desktop::DS_Desktop(std::function<IconList*()> find_desktop_list)
    : findDesktopList_(std::move(find_desktop_list)) {}

bool DS_Desktop::Attach(HostedView* view) {
  view_ = view;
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
  if (IconList* hosted = HostedList()) {
    for (int index : hosted->SelectedItems()) draggedItems_.push_back(index);
  }
}

bool DS_Desktop::SyncIcons() {
  if (HostedViewVisible() && !IconsVisible()) return false;  // hidden by the user
  IconList* hosted = HostedList();
  const int count = hosted ? hosted->ItemCount() : 0;

  if (count == itemCount_) {
    if (draggedItems_.empty() || !hosted) return false;
    ReplicateDrag(*hosted);
    return true;
  }

  hosted->MoveTo(Point{0, -hosted->HeaderHeight()});
  ReadDesktopIcons(iconMap_);
  for (int i = 0; i < count; ++i) {
    auto text = hosted->ItemText(i);
    auto found = text ? iconMap_.find(*text) : iconMap_.end();
    hosted->SetItemPosition(i, found != iconMap_.end() ? Point{found->second.x, found->second.y}
                                                       : kOutOfSight);
  }
  itemCount_ = count;
  MatchIconSize(*hosted);
  ComputeIconBounds(*hosted);
  view_->ShowWindow(true);
  IconList* desktop = findDesktopList_();
  if (!(desktop && desktop->IsVisible())) hosted->Show(false);
  return true;
}

void DS_Desktop::ReplicateDrag(IconList& hosted) {
  // The drag is still going on while the first dragged icon stands where it stood.
  auto first_text = hosted.ItemText(draggedItems_.front());
  auto first = first_text ? iconMap_.find(*first_text) : iconMap_.end();
  if (first != iconMap_.end()) {
    auto position = hosted.ItemPosition(draggedItems_.front());
    if (position && *position == Point{first->second.x, first->second.y}) return;
  }
  IconList* desktop = findDesktopList_();
  for (int index : draggedItems_) {
    auto text = hosted.ItemText(index);
    auto position = hosted.ItemPosition(index);
    if (!text || !position) continue;
    // An icon the desktop never showed has no place of its own to move there.
    auto record = iconMap_.find(*text);
    if (record == iconMap_.end()) continue;
    record->second.x = position->x;
    record->second.y = position->y;
    if (desktop) desktop->SetItemPosition(record->second.index, *position);
  }
  draggedItems_.clear();
  ComputeIconBounds(hosted);
  if (overlay_) overlay_->UpdateIconOverlay();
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
