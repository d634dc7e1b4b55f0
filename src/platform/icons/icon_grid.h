#pragma once
// Where desktop icons go: the cells of a grid filled column by column from the top left, the
// parts of a cell (icon, label), and the first free cells for icons nobody has placed.
#include <algorithm>
#include <optional>
#include <vector>

namespace icons {

struct Point {
  int x = 0;
  int y = 0;
  bool operator==(const Point&) const = default;
};

// Left and top inside, right and bottom just past it.
struct Rect {
  int left = 0;
  int top = 0;
  int right = 0;
  int bottom = 0;

  static Rect At(Point p, int width, int height) { return {p.x, p.y, p.x + width, p.y + height}; }
  // The rectangle with these two corners, in either order.
  static Rect Spanning(Point a, Point b) {
    return {std::min(a.x, b.x), std::min(a.y, b.y), std::max(a.x, b.x), std::max(a.y, b.y)};
  }
  int Width() const { return right - left; }
  int Height() const { return bottom - top; }
  bool Empty() const { return right <= left || bottom <= top; }
  bool Contains(Point p) const { return p.x >= left && p.x < right && p.y >= top && p.y < bottom; }
  bool Intersects(const Rect& o) const {
    return !Empty() && !o.Empty() && left < o.right && o.left < right && top < o.bottom &&
           o.top < bottom;
  }
  Rect Moved(int dx, int dy) const { return {left + dx, top + dy, right + dx, bottom + dy}; }
  Rect Union(const Rect& o) const {
    if (Empty()) return o;
    if (o.Empty()) return *this;
    return {std::min(left, o.left), std::min(top, o.top), std::max(right, o.right),
            std::max(bottom, o.bottom)};
  }
  bool operator==(const Rect&) const = default;
};

// The parts of one icon's cell, relative to the cell's top left corner.
struct CellMetrics {
  int iconSize = 48;
  int width = 0;
  int height = 0;
  int iconTop = 0;
  int labelTop = 0;
  int labelWidth = 0;
  int labelLines = 2;

  // Cells for icons of this size with labels of lines this tall.
  static CellMetrics For(int icon_size, int line_height);
  Rect IconRect(Point cell) const;
  // Where the label may go: below the icon, centred, labelLines lines high.
  Rect LabelArea(Point cell) const;
};

class IconGrid {
 public:
  // A grid over a width x height area; at least one cell even when the area is smaller.
  IconGrid(int width, int height, const CellMetrics& metrics);

  int Columns() const { return columns_; }
  int Rows() const { return rows_; }
  // The top left corner of a cell.
  Point Cell(int column, int row) const;
  // Moves a cell's corner so that the whole cell lies inside the area where it can.
  Point KeepInside(Point cell) const;
  // Corners for `count` icons nobody has placed, in order: the cells, column by column from the
  // top left, that no rectangle in `taken` overlaps. Once every cell is taken, the rest pile up
  // on the last cell.
  std::vector<Point> FreeCells(int count, const std::vector<Rect>& taken) const;

 private:
  int width_, height_;
  CellMetrics metrics_;
  int columns_, rows_;
};

}  // namespace icons
