/*
 * Shows a folder's entries as desktop icons drawn into an ARGB cairo image that the listener reads
 * through Pixels and Stride after OnPainted. The view is the listener of its own DesktopFolder, so
 * each folder report updates items_ and selection_ together and keeps their indices aligned.
 * Window input messages drive selection, the rubber band, dragging and the context menu. Each
 * change calls Invalidate, which merges repeated calls into one idle Paint. Layout keeps icons the
 * user has placed where they are and gives the others free cells from IconGrid.
 */
#include "platform/icons/folder_view.h"

#include <cairo.h>
#include <glib.h>

#include <algorithm>
#include <cstdlib>
#include <iterator>

#include "platform/icons/folder_actions.h"

namespace icons {
namespace {

using namespace window;

// The sizes control + wheel steps through on desktops; 48 is where we start.
constexpr int kIconSizes[] = {16, 24, 32, 48, 64, 96, 128};
// The start size must be one of kIconSizes; otherwise StepIconSize finds no current size and can
// never step.
constexpr int kStartSize = 48;
// A press that moves this far becomes a drag.
constexpr int kDragThreshold = 4;
// Icons being dragged are drawn this opaque.
constexpr double kDragOpacity = 0.65;

// Folders first, as file managers' desktops have them; then names in the user's language order,
// whatever their case, numbers by their value.
std::string SortKey(const FolderEntry& entry) {
  // Case folding comes before the filename collate key, so "Notes" and "notes" compare alike and
  // "file9" sorts before "file10".
  gchar* folded = g_utf8_casefold(entry.label.c_str(), -1);
  gchar* key = g_utf8_collate_key_for_filename(folded, -1);
  // The "0" and "1" prefixes put folders before everything else.
  std::string sorted = (entry.contentType == "inode/directory" ? "0" : "1") + std::string(key);
  g_free(key);
  g_free(folded);
  return sorted;
}

}  // namespace

// Owns the drawing target; the context is destroyed before the image it draws on.
struct FolderView::Surface {
  Surface(int width, int height)
      : image(cairo_image_surface_create(CAIRO_FORMAT_ARGB32, width, height)),
        cr(cairo_create(image)) {}
  ~Surface() {
    cairo_destroy(cr);
    cairo_surface_destroy(image);
  }
  cairo_surface_t* image;
  cairo_t* cr;
};

// metrics_ reads font_ while being initialized, so font_ must be declared before it. folder_ is
// built last, with this view as its listener.
FolderView::FolderView(std::string folder_path, int width, int height, Listener& listener)
    : listener_(listener),
      width_(width),
      height_(height),
      metrics_(CellMetrics::For(kStartSize, font_.LineHeight())),
      surface_(std::make_unique<Surface>(width, height)),
      folder_(std::move(folder_path), *this) {
  std::vector<FolderEntry> entries = folder_.Entries();
  std::vector<std::pair<std::string, size_t>> order;
  // The pairs also hold the original index, so entries with equal keys keep their listing order
  // and each entry can be moved out exactly once.
  for (size_t i = 0; i < entries.size(); ++i) order.emplace_back(SortKey(entries[i]), i);
  std::sort(order.begin(), order.end());
  for (const auto& [key, index] : order) Append(std::move(entries[index]));
  Layout();
}

FolderView::~FolderView() {
  // A pending paint is removed so the idle callback never runs on a destroyed view.
  if (idleSource_) g_source_remove(idleSource_);
}

const std::string& FolderView::ItemName(int index) const {
  return items_[static_cast<size_t>(index)].entry.name;
}

Point FolderView::ItemPosition(int index) const {
  return items_[static_cast<size_t>(index)].position;
}

void FolderView::SetItemPosition(int index, Point position) {
  Item& item = items_[static_cast<size_t>(index)];
  // A placed icon is one the user positioned; Layout never moves it.
  item.position = IconGrid(width_, height_, metrics_).KeepInside(position);
  item.placed = true;
  Layout();
  Invalidate();
}

Rect FolderView::IconRect(int index) const {
  return metrics_.IconRect(items_[static_cast<size_t>(index)].position);
}

Rect FolderView::ItemBounds(int index) const {
  const Item& item = items_[static_cast<size_t>(index)];
  return item.art->Bounds(item.position);
}

Point FolderView::CellForIcon(Point icon) const {
  // The icon's rectangle in a cell at the origin is its offset inside the cell; subtracting it
  // turns an icon position into a cell position.
  const Rect offset = metrics_.IconRect({0, 0});
  return {icon.x - offset.left, icon.y - offset.top};
}

bool FolderView::StepIconSize(int direction) {
  // direction is a step through the list, for example +1 from 48 gives 64. Stepping past 16 or
  // 128, or from a size not in the list, returns false and changes nothing.
  const int* current = std::find(std::begin(kIconSizes), std::end(kIconSizes), metrics_.iconSize);
  const int* next = current + direction;
  if (current == std::end(kIconSizes) || next < std::begin(kIconSizes) ||
      next >= std::end(kIconSizes)) {
    return false;
  }
  metrics_ = CellMetrics::For(*next, font_.LineHeight());
  for (Item& item : items_) {
    // Clearing laidOut lets Layout give every unplaced icon a new cell at the new size.
    item.laidOut = false;
    MakeArt(item);
  }
  Layout();
  Invalidate();
  return true;
}

void FolderView::SetVisible(bool visible) {
  if (visible == visible_) return;
  visible_ = visible;
  // shownOnce_ never returns to false. A press and a band in progress end on any change of
  // visibility.
  shownOnce_ |= visible;
  press_.reset();
  bandEnd_.reset();
  Invalidate();
}

int FolderView::Stride() const { return cairo_image_surface_get_stride(surface_->image); }

const uint8_t* FolderView::Pixels() const { return cairo_image_surface_get_data(surface_->image); }

// Covers the rubber band and the dragged icons at their offset; it is empty when neither is
// active.
Rect FolderView::TransientBounds() const {
  Rect bounds;
  if (bandEnd_) bounds = BandRect();
  if (press_ && press_->dragging) {
    for (int i : selection_.Selected()) {
      bounds = bounds.Union(ItemBounds(i).Moved(press_->offset.x, press_->offset.y));
    }
  }
  return bounds;
}

// ---- the folder's reports

int FolderView::Find(const std::string& name) const {
  // Returns -1 for a name not in the view.
  for (size_t i = 0; i < items_.size(); ++i) {
    if (items_[i].entry.name == name) return static_cast<int>(i);
  }
  return -1;
}

void FolderView::Append(FolderEntry entry) {
  // A new item is unplaced and not yet laid out, so the next Layout gives it a free cell.
  items_.push_back(Item{std::move(entry), {}, false, false, nullptr});
  MakeArt(items_.back());
  // Inserting into the selection keeps its indices in step with items_.
  selection_.Insert(ItemCount() - 1);
}

void FolderView::MakeArt(Item& item) {
  // The theme icon shown when the entry's own icon cannot be drawn.
  const char* fallback = item.entry.launcher ? "application-x-executable" : "text-x-generic";
  item.art =
      std::make_unique<IconArt>(item.entry.icon.get(), fallback, item.entry.label, font_, metrics_);
}

void FolderView::OnEntryAdded(FolderEntry entry) {
  // An entry reported twice is treated as a change of the one already shown.
  if (Find(entry.name) >= 0) {
    OnEntryChanged(std::move(entry));
    return;
  }
  Append(std::move(entry));
  Layout();
  Invalidate();
}

void FolderView::OnEntryRemoved(const std::string& name) {
  const int index = Find(name);
  if (index < 0) return;
  press_.reset();  // indices shift under a drag
  bandEnd_.reset();
  // The item and its selection slot are erased together. The other icons keep their positions,
  // leaving a gap.
  items_.erase(items_.begin() + index);
  selection_.Erase(index);
  Invalidate();
}

void FolderView::OnEntryRenamed(const std::string& old_name, FolderEntry entry) {
  const int index = Find(old_name);
  // An old name the view does not know turns the rename into an add.
  if (index < 0) {
    OnEntryAdded(std::move(entry));
    return;
  }
  // Renamed over another file: that one is gone.
  if (entry.name != old_name) OnEntryRemoved(entry.name);
  // The removal above can shift indices, so the item is looked up again rather than using index.
  Item& item = items_[static_cast<size_t>(Find(old_name))];
  const std::string new_name = entry.name;
  item.entry = std::move(entry);
  MakeArt(item);
  listener_.OnRenamed(old_name, new_name);
  Invalidate();
}

void FolderView::OnEntryChanged(FolderEntry entry) {
  const int index = Find(entry.name);
  // A change to an unknown file adds it.
  if (index < 0) {
    OnEntryAdded(std::move(entry));
    return;
  }
  Item& item = items_[static_cast<size_t>(index)];
  item.entry = std::move(entry);
  MakeArt(item);
  Invalidate();
}

// ---- layout and painting

void FolderView::Layout() {
  const IconGrid grid(width_, height_, metrics_);
  auto cell = [this](const Item& item) {
    return Rect::At(item.position, metrics_.width, metrics_.height);
  };
  std::vector<Rect> taken;
  for (const Item& item : items_) {
    if (item.placed) taken.push_back(cell(item));
  }
  // Icons laid out before stay in their cells unless a placed icon came there.
  std::vector<Item*> waiting;
  for (Item& item : items_) {
    if (item.placed) continue;
    const Rect mine = cell(item);
    // An unplaced icon keeps its cell only after the view has been shown once, only if it was laid
    // out before, and only if no placed icon overlaps that cell. Before the first show, every
    // unplaced icon flows again.
    const bool free =
        shownOnce_ && item.laidOut &&
        std::none_of(taken.begin(), taken.end(), [&](const Rect& r) { return r.Intersects(mine); });
    if (free) {
      taken.push_back(mine);
    } else {
      waiting.push_back(&item);
    }
  }
  // The icons still waiting receive free cells in items_ order, avoiding every cell taken above.
  const std::vector<Point> cells = grid.FreeCells(static_cast<int>(waiting.size()), taken);
  for (size_t i = 0; i < waiting.size(); ++i) {
    waiting[i]->position = cells[i];
    waiting[i]->laidOut = true;
  }
}

// The rectangles are in item order, so rectangle i belongs to item i.
std::vector<Rect> FolderView::ClickRects() const {
  std::vector<Rect> rects;
  for (int i = 0; i < ItemCount(); ++i) rects.push_back(ItemBounds(i));
  return rects;
}

int FolderView::ItemAt(Point p) const {
  // The search runs from the last item down, so where icons overlap, the one painted on top wins.
  for (int i = ItemCount() - 1; i >= 0; --i) {
    if (ItemBounds(i).Contains(p)) return i;
  }
  return -1;
}

std::vector<FolderEntry> FolderView::SelectedEntries() const {
  std::vector<FolderEntry> entries;
  for (int i : selection_.Selected()) entries.push_back(items_[static_cast<size_t>(i)].entry);
  return entries;
}

Point FolderView::ScreenCentre(int index) const {
  const Rect icon = IconRect(index);
  return {(icon.left + icon.right) / 2, (icon.top + icon.bottom) / 2};
}

Rect FolderView::BandRect() const {
  if (!press_ || !bandEnd_) return {};
  const Rect band = Rect::Spanning(press_->start, *bandEnd_);
  // Widened by one pixel to the right and bottom so the pixel under the pointer is inside the
  // band.
  return {band.left, band.top, band.right + 1, band.bottom + 1};
}

void FolderView::Invalidate() {
  // Only one idle source is pending at a time; any number of calls before it runs gives a single
  // paint.
  if (idleSource_) return;
  idleSource_ = g_idle_add(
      +[](gpointer self) {
        auto* view = static_cast<FolderView*>(self);
        // The id is cleared before Paint so that an Invalidate during painting schedules a new
        // paint.
        view->idleSource_ = 0;
        view->Paint();
        return gboolean(G_SOURCE_REMOVE);
      },
      this);
}

// Paints at once and drops any pending idle paint so the same state is not painted twice.
void FolderView::PaintNow() {
  if (idleSource_) g_source_remove(idleSource_);
  idleSource_ = 0;
  Paint();
}

void FolderView::Paint() {
  const bool dragging = press_ && press_->dragging;
  Rect now;
  if (visible_) {
    for (int i = 0; i < ItemCount(); ++i) {
      // Dragged icons are left out at their old places; TransientBounds adds them at their offset.
      if (!(dragging && selection_.IsSelected(i))) now = now.Union(ItemBounds(i));
    }
    now = now.Union(TransientBounds());
  }
  // Everything painted before is cleared with what is painted now, and nothing else.
  const Rect area = painted_.Union(now);
  cairo_t* cr = surface_->cr;
  cairo_save(cr);
  cairo_rectangle(cr, area.left, area.top, area.Width(), area.Height());
  cairo_clip(cr);
  // CLEAR makes the area fully transparent before drawing resumes with OVER.
  cairo_set_operator(cr, CAIRO_OPERATOR_CLEAR);
  cairo_paint(cr);
  cairo_set_operator(cr, CAIRO_OPERATOR_OVER);
  if (visible_) {
    for (int i = 0; i < ItemCount(); ++i) {
      const bool moving = dragging && selection_.IsSelected(i);
      // Icons outside the cleared area are skipped; their pixels there are untouched.
      if (!moving && ItemBounds(i).Intersects(area)) {
        items_[static_cast<size_t>(i)].art->Paint(cr, items_[static_cast<size_t>(i)].position,
                                                  selection_.IsSelected(i), 1.0);
      }
    }
    if (dragging) {
      for (int i : selection_.Selected()) {
        const Item& item = items_[static_cast<size_t>(i)];
        const Point at{item.position.x + press_->offset.x, item.position.y + press_->offset.y};
        // Dragged icons are painted last, on top, and always as selected.
        item.art->Paint(cr, at, true, kDragOpacity);
      }
    }
    if (const Rect band = BandRect(); !band.Empty()) {
      // The half-pixel offsets center the 1-pixel outline on whole pixels.
      cairo_rectangle(cr, band.left + 0.5, band.top + 0.5, band.Width() - 1, band.Height() - 1);
      cairo_set_source_rgba(cr, 0.30, 0.55, 0.95, 0.25);
      cairo_fill_preserve(cr);
      cairo_set_source_rgba(cr, 0.55, 0.75, 1.0, 0.9);
      cairo_set_line_width(cr, 1);
      cairo_stroke(cr);
    }
  }
  cairo_restore(cr);
  // The flush finishes drawing before anyone reads the pixel data.
  cairo_surface_flush(surface_->image);
  painted_ = now;
  // painted_ is recorded first, so the next Paint clears exactly what this one drew.
  listener_.OnPainted();
}

// ---- input

bool FolderView::OnMessage(const Message& message) {
  // Input that is not handled returns false. Input while hidden is swallowed, since no icons are
  // shown.
  if (!IsInputMessage(message.message)) return false;
  if (!visible_) return true;  // no icons to click
  const Point at{PointX(message.lParam), PointY(message.lParam)};
  switch (message.message) {
    case WM_LBUTTONDOWN:
    case WM_LBUTTONDBLCLK:
      OnButtonDown(at, message.wParam, message.message == WM_LBUTTONDBLCLK);
      break;
    case WM_MOUSEMOVE:
      OnMouseMove(at);
      break;
    case WM_LBUTTONUP:
      OnButtonUp(at);
      break;
    case WM_RBUTTONDOWN:
    case WM_RBUTTONUP:
      OnRightButton(at, message.message == WM_RBUTTONDOWN);
      break;
    case WM_KEYDOWN:
      OnKey(message.wParam, static_cast<uintptr_t>(message.lParam));
      break;
    default:
      break;
  }
  return true;
}

void FolderView::OnButtonDown(Point at, uintptr_t keys, bool double_click) {
  const bool shift = keys & MK_SHIFT, control = keys & MK_CONTROL;
  const int hit = ItemAt(at);
  // The selection decides from the hit and modifiers; a miss gets -1.
  selection_.Press(hit, shift, control, ClickRects());
  Invalidate();
  // A plain double-click on an icon opens the whole selection and starts no drag.
  if (double_click && hit >= 0 && !shift && !control) {
    press_.reset();
    for (const FolderEntry& entry : SelectedEntries()) OpenEntry(entry);
    return;
  }
  // A press on empty space begins a rubber band from that point.
  press_ = Press{at, hit, shift, control, false, {}};
  if (hit < 0) {
    selection_.BeginBand(shift, control);
    bandEnd_ = at;
  }
}

void FolderView::OnMouseMove(Point at) {
  if (!press_) return;
  if (press_->item < 0) {
    bandEnd_ = at;
    selection_.Band(BandRect(), ClickRects());
    Invalidate();
    return;
  }
  const Point offset{at.x - press_->start.x, at.y - press_->start.y};
  if (!press_->dragging) {
    // Moves of up to 4 pixels on both axes stay a click: an offset of (3, -4) does not drag, (5,
    // 0) does.
    if (std::abs(offset.x) <= kDragThreshold && std::abs(offset.y) <= kDragThreshold) return;
    // An unmodified press on an icon may have left nothing selected, so nothing is dragged.
    if (selection_.Selected().empty()) return;
    press_->dragging = true;
    listener_.OnBeginDrag();
  }
  press_->offset = offset;
  Invalidate();
}

void FolderView::OnButtonUp(Point) {
  if (!press_) return;
  // The press is copied before the reset so its data survives the reset.
  const Press press = *press_;
  press_.reset();
  bandEnd_.reset();
  if (press.dragging) {
    const IconGrid grid(width_, height_, metrics_);
    for (int i : selection_.Selected()) {
      Item& item = items_[static_cast<size_t>(i)];
      // Each dragged icon moves by the offset, is kept inside the grid and becomes placed. Layout
      // then moves any unplaced icon it covers.
      item.position =
          grid.KeepInside({item.position.x + press.offset.x, item.position.y + press.offset.y});
      item.placed = true;
    }
    Layout();
  } else if (press.item >= 0) {
    // Only a click without a drag reaches Release.
    selection_.Release(press.item, press.shift, press.control);
  }
  Invalidate();
}

void FolderView::OnRightButton(Point at, bool down) {
  // A right press during a left press or drag is ignored.
  if (press_) return;  // the left button is busy
  const int hit = ItemAt(at);
  if (down) {
    // Right-pressing empty space clears the selection. Right-pressing an unselected icon selects
    // only that icon, while a selected icon keeps a multiple selection for the menu.
    if (hit < 0) {
      selection_.Clear();
    } else if (!selection_.IsSelected(hit)) {
      selection_.SelectOnly(hit);
    }
    Invalidate();
    return;
  }
  // The menu comes on the release, once the window's own pointer grab has ended.
  if (hit >= 0 && selection_.IsSelected(hit)) menu_.Popup(SelectedEntries(), at, folder_.Path());
}

void FolderView::OnKey(uintptr_t key, uintptr_t keys) {
  const bool shift = keys & MK_SHIFT, control = keys & MK_CONTROL;
  switch (key) {
    case VK_LEFT:
      selection_.Move(Direction::kLeft, shift, ClickRects());
      break;
    case VK_RIGHT:
      selection_.Move(Direction::kRight, shift, ClickRects());
      break;
    case VK_UP:
      selection_.Move(Direction::kUp, shift, ClickRects());
      break;
    case VK_DOWN:
      selection_.Move(Direction::kDown, shift, ClickRects());
      break;
    case VK_HOME:
      selection_.MoveToEnd(false, shift, ClickRects());
      break;
    case VK_END:
      selection_.MoveToEnd(true, shift, ClickRects());
      break;
    case 'A':
      if (control) selection_.SelectAll();
      break;
    case VK_RETURN:
      for (const FolderEntry& entry : SelectedEntries()) OpenEntry(entry);
      break;
    case VK_DELETE:
      MoveToTrash(SelectedEntries());
      break;
    case VK_F2:
      if (selection_.IsSelected(selection_.Focus())) {
        AskRename(items_[static_cast<size_t>(selection_.Focus())].entry);
      }
      break;
    case VK_F10:
    case VK_APPS:
      // F10 opens the menu only with Shift; the Menu key opens it alone. Either way, the focused
      // icon must be selected.
      if ((key == VK_APPS || shift) && selection_.IsSelected(selection_.Focus())) {
        menu_.Popup(SelectedEntries(), ScreenCentre(selection_.Focus()), folder_.Path());
      }
      break;
    case VK_ESCAPE:
      // A drag or rubber band ends where it began; otherwise the selection goes.
      if (press_) {
        press_.reset();
        bandEnd_.reset();
      } else {
        selection_.Clear();
      }
      break;
    default:
      // Other keys change nothing, so they return without a repaint.
      return;
  }
  Invalidate();
}

}  // namespace icons
