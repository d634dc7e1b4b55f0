/*
 * Tracks one selected flag per icon, plus an anchor where a Shift range starts and a focus the
 * arrow keys move from; both are indices or -1. The view must call Insert and Erase as its list
 * changes, so that flags, anchor and focus keep pointing at the same icons. Press and Release,
 * BeginBand and Band, and Move and MoveToEnd change the flags. The rectangles passed to them must
 * be indexed like the icons, and reading order and Neighbour use only their positions.
 */
#include "platform/icons/icon_selection.h"

#include <cstdlib>
#include <limits>
#include <numeric>

namespace icons {
namespace {

// Indices column by column from the top left, as the grid fills them.
std::vector<int> ReadingOrder(const std::vector<Rect>& rects) {
  std::vector<int> order(rects.size());
  std::iota(order.begin(), order.end(), 0);
  // Sorts by left edge, then by top edge, so icons in one column run top to bottom. The sort is
  // stable, so equal rectangles keep index order. For lefts 2,118,2 and tops 50,2,2 the order is
  // 2,0,1.
  std::stable_sort(order.begin(), order.end(), [&rects](int a, int b) {
    const Rect& ra = rects[static_cast<size_t>(a)];
    const Rect& rb = rects[static_cast<size_t>(b)];
    return ra.left != rb.left ? ra.left < rb.left : ra.top < rb.top;
  });
  return order;
}

Point Centre(const Rect& r) { return {(r.left + r.right) / 2, (r.top + r.bottom) / 2}; }

}  // namespace

int Neighbour(const std::vector<Rect>& rects, int from, Direction direction) {
  if (from < 0 || from >= static_cast<int>(rects.size())) return -1;
  const Point origin = Centre(rects[static_cast<size_t>(from)]);
  int best = -1;
  long best_score = std::numeric_limits<long>::max();
  for (int i = 0; i < static_cast<int>(rects.size()); ++i) {
    if (i == from) continue;
    const Point c = Centre(rects[static_cast<size_t>(i)]);
    const int dx = c.x - origin.x, dy = c.y - origin.y;
    int along = 0, across = 0;
    switch (direction) {
      case Direction::kLeft:
        along = -dx, across = dy;
        break;
      case Direction::kRight:
        along = dx, across = dy;
        break;
      case Direction::kUp:
        along = -dy, across = dx;
        break;
      case Direction::kDown:
        along = dy, across = dx;
        break;
    }
    // Only icons strictly beyond the origin count. Moving right from (60,40), an icon at (176,40)
    // scores 116, one at (176,10) scores 176, and one at (100,140) scores 240. On a tie the lower
    // index wins.
    if (along <= 0) continue;
    const long score = along + 2L * std::abs(across);
    if (score < best_score) best_score = score, best = i;
  }
  return best;
}

void IconSelection::Insert(int index) {
  // index must lie in 0..Count(). An anchor or focus at or after it moves up one, so it still
  // names the same icon.
  selected_.insert(selected_.begin() + index, false);
  if (anchor_ >= index) ++anchor_;
  if (focus_ >= index) ++focus_;
}

void IconSelection::Erase(int index) {
  if (index < 0 || index >= Count()) return;
  selected_.erase(selected_.begin() + index);
  // An anchor or focus on the erased icon becomes -1; later ones move down one.
  auto shift = [index](int& i) { i = i == index ? -1 : i > index ? i - 1 : i; };
  shift(anchor_);
  shift(focus_);
}

std::vector<int> IconSelection::Selected() const {
  std::vector<int> indices;
  for (int i = 0; i < Count(); ++i) {
    if (selected_[static_cast<size_t>(i)]) indices.push_back(i);
  }
  return indices;
}

void IconSelection::Press(int index, bool shift, bool control, const std::vector<Rect>& rects) {
  if (index < 0 || index >= Count()) {
    if (!shift && !control) Clear();
    return;
  }
  // Shift without an anchor falls through to the Ctrl or plain handling. The walk flips `inside`
  // at each end, selecting both ends and every icon between them. For order 3,0,5,2 with anchor 0
  // and index 2, icons 0, 5 and 2 are selected. When anchor equals index, only that icon is
  // selected. The anchor stays, so a further Shift click extends from the same start.
  if (shift && anchor_ >= 0) {
    if (!control) selected_.assign(selected_.size(), false);
    const std::vector<int> order = ReadingOrder(rects);
    bool inside = false;
    for (int i : order) {
      const bool end = i == anchor_ || i == index;
      if (end || inside) selected_[static_cast<size_t>(i)] = true;
      if (end && anchor_ != index) inside = !inside;
    }
    focus_ = index;
    return;
  }
  if (control) {
    selected_[static_cast<size_t>(index)] = !selected_[static_cast<size_t>(index)];
    // The anchor moves here even when the toggle has just deselected the icon.
    anchor_ = focus_ = index;
    return;
  }
  if (!IsSelected(index)) SelectOnly(index);
  anchor_ = focus_ = index;
}

void IconSelection::Release(int index, bool shift, bool control) {
  // An index out of range does nothing, because IsSelected is false for it.
  if (!shift && !control && IsSelected(index)) SelectOnly(index);
}

void IconSelection::SelectOnly(int index) {
  selected_.assign(selected_.size(), false);
  // Everything is cleared first, so an out-of-range index leaves nothing selected and keeps the
  // anchor and focus.
  if (index < 0 || index >= Count()) return;
  selected_[static_cast<size_t>(index)] = true;
  anchor_ = focus_ = index;
}

void IconSelection::SelectAll() { selected_.assign(selected_.size(), true); }

void IconSelection::Clear() { selected_.assign(selected_.size(), false); }

void IconSelection::BeginBand(bool shift, bool control) {
  if (!shift && !control) Clear();
  // The snapshot is taken after any clearing. Band always recomputes from it, so shrinking the
  // band deselects icons it no longer touches.
  bandBase_ = selected_;
  bandToggles_ = control;
}

void IconSelection::Band(const Rect& band, const std::vector<Rect>& rects) {
  // If the icon count changed since BeginBand, the base becomes nothing selected. Ctrl XORs the
  // touched icons with the base; otherwise they are ORed in.
  if (bandBase_.size() != selected_.size()) bandBase_.assign(selected_.size(), false);
  for (size_t i = 0; i < selected_.size() && i < rects.size(); ++i) {
    const bool touched = band.Intersects(rects[i]);
    selected_[i] = bandToggles_ ? bandBase_[i] != touched : bandBase_[i] || touched;
  }
}

void IconSelection::MoveFocusTo(int index, bool shift) {
  // A -1 from Neighbour, with no icon that way, leaves the selection and focus as they are. Shift
  // adds the icon and keeps the anchor.
  if (index < 0) return;
  if (shift) {
    selected_[static_cast<size_t>(index)] = true;
    focus_ = index;
  } else {
    SelectOnly(index);
  }
}

void IconSelection::Move(Direction direction, bool shift, const std::vector<Rect>& rects) {
  if (Count() == 0) return;
  if (focus_ < 0) {
    // Without a focus, any direction goes to the first icon in reading order.
    MoveFocusTo(ReadingOrder(rects).front(), shift);
    return;
  }
  MoveFocusTo(Neighbour(rects, focus_, direction), shift);
}

void IconSelection::MoveToEnd(bool last, bool shift, const std::vector<Rect>& rects) {
  if (Count() == 0) return;
  const std::vector<int> order = ReadingOrder(rects);
  MoveFocusTo(last ? order.back() : order.front(), shift);
}

}  // namespace icons
