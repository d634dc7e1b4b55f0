#include "platform/icons/icon_grid.h"

namespace icons {
namespace {

// Space around the grid, and between a label and the icon above it.
constexpr int kMargin = 2;
constexpr int kLabelGap = 4;
// Labels of icons up to this size get the same room; larger icons widen their cells.
constexpr int kMinCellWidth = 116;

}  // namespace

CellMetrics CellMetrics::For(int icon_size, int line_height) {
  CellMetrics m;
  m.iconSize = icon_size;
  m.width = std::max(kMinCellWidth, icon_size + 20);
  m.iconTop = 7;
  m.labelTop = m.iconTop + icon_size + kLabelGap;
  m.labelWidth = m.width - 8;
  m.height = m.labelTop + m.labelLines * line_height + 10;
  return m;
}

Rect CellMetrics::IconRect(Point cell) const {
  return Rect::At({cell.x + (width - iconSize) / 2, cell.y + iconTop}, iconSize, iconSize);
}

Rect CellMetrics::LabelArea(Point cell) const {
  return Rect::At({cell.x + (width - labelWidth) / 2, cell.y + labelTop}, labelWidth,
                  height - labelTop - 4);
}

IconGrid::IconGrid(int width, int height, const CellMetrics& metrics)
    : width_(width),
      height_(height),
      metrics_(metrics),
      columns_(std::max(1, (width - 2 * kMargin) / metrics.width)),
      rows_(std::max(1, (height - 2 * kMargin) / metrics.height)) {}

Point IconGrid::Cell(int column, int row) const {
  return {kMargin + column * metrics_.width, kMargin + row * metrics_.height};
}

Point IconGrid::KeepInside(Point cell) const {
  auto clamp = [](int v, int low, int high) { return std::max(low, std::min(v, high)); };
  return {clamp(cell.x, 0, std::max(0, width_ - metrics_.width)),
          clamp(cell.y, 0, std::max(0, height_ - metrics_.height))};
}

std::vector<Point> IconGrid::FreeCells(int count, const std::vector<Rect>& taken) const {
  // One flag per cell, column by column: a placed icon takes every cell it overlaps.
  std::vector<bool> occupied(static_cast<size_t>(columns_ * rows_), false);
  for (const Rect& r : taken) {
    for (int c = 0; c < columns_; ++c) {
      for (int row = 0; row < rows_; ++row) {
        if (Rect::At(Cell(c, row), metrics_.width, metrics_.height).Intersects(r)) {
          occupied[static_cast<size_t>(c * rows_ + row)] = true;
        }
      }
    }
  }
  std::vector<Point> cells;
  size_t next = 0;
  for (int i = 0; i < count; ++i) {
    while (next < occupied.size() && occupied[next]) ++next;
    const size_t index = next < occupied.size() ? next++ : occupied.size() - 1;
    cells.push_back(Cell(static_cast<int>(index) / rows_, static_cast<int>(index) % rows_));
  }
  return cells;
}

}  // namespace icons
