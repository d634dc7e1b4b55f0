#pragma once
// Which desktop icons are selected, and which one has the keyboard: what clicks with and without
// Ctrl and Shift, a rubber band and the arrow keys do to them. Icons are known by their index and
// by the rectangle the user sees and clicks.
#include <vector>

#include "platform/icons/icon_grid.h"

namespace icons {

enum class Direction { kLeft, kRight, kUp, kDown };

// The icon in that direction nearest to `from` (its centre beyond from's centre, the distance
// across the direction counting double); -1 when there is none.
int Neighbour(const std::vector<Rect>& rects, int from, Direction direction);

class IconSelection {
 public:
  // Keeps in step with the list of icons: a new icon (unselected) at index, or one gone.
  void Insert(int index);
  void Erase(int index);
  int Count() const { return static_cast<int>(selected_.size()); }

  bool IsSelected(int index) const { return index >= 0 && index < Count() && selected_[index]; }
  std::vector<int> Selected() const;
  // The icon the keyboard acts on; -1 for none.
  int Focus() const { return focus_; }

  // A press of the left or right button on an icon (-1: on no icon). Without keys a press on a
  // selected icon keeps the selection, so that all of it can be dragged; a click that ends
  // without a drag then selects that icon alone (Release). Shift selects the icons from the
  // anchor to this one in reading order (column by column); Ctrl toggles one icon or adds the
  // Shift range.
  void Press(int index, bool shift, bool control, const std::vector<Rect>& rects);
  void Release(int index, bool shift, bool control);
  void SelectOnly(int index);
  void SelectAll();
  void Clear();

  // A rubber band from the pointer's press: the icons it touches are selected, added to (Shift)
  // or toggled against (Ctrl) the selection the band started from.
  void BeginBand(bool shift, bool control);
  void Band(const Rect& band, const std::vector<Rect>& rects);

  // The arrow keys: the focus moves to the neighbouring icon and selects it alone, or with Shift
  // adds it to the selection. Without a focus the first icon in reading order takes it.
  void Move(Direction direction, bool shift, const std::vector<Rect>& rects);
  // Home and End: the first or last icon in reading order.
  void MoveToEnd(bool last, bool shift, const std::vector<Rect>& rects);

 private:
  void MoveFocusTo(int index, bool shift);

  std::vector<bool> selected_;
  std::vector<bool> bandBase_;
  bool bandToggles_ = false;
  int anchor_ = -1;
  int focus_ = -1;
};

}  // namespace icons
