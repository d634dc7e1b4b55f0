#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "platform/icons/icon_grid.h"
#include "platform/icons/icon_selection.h"

namespace icons {
namespace {

using ::testing::ElementsAre;

// Cells 100 x 80 over a 404 x 324 area: 4 columns of 4 rows inside the 2-pixel margin.
CellMetrics Cells() {
  CellMetrics m = CellMetrics::For(48, 16);
  m.width = 100;
  m.height = 80;
  return m;
}

TEST(IconGrid, FillsColumnsFromTheTopLeftAroundPlacedIcons) {
  const IconGrid grid(404, 324, Cells());
  EXPECT_EQ(grid.Columns(), 4);
  EXPECT_EQ(grid.Rows(), 4);
  EXPECT_THAT(grid.FreeCells(5, {}),
              ElementsAre(Point{2, 2}, Point{2, 82}, Point{2, 162}, Point{2, 242}, Point{102, 2}));
  // A placed icon between two cells takes both; one inside a cell takes it alone.
  EXPECT_THAT(grid.FreeCells(3, {Rect::At({2, 120}, 100, 80), Rect::At({110, 10}, 10, 10)}),
              ElementsAre(Point{2, 2}, Point{2, 242}, Point{102, 82}));
  // Once every cell is taken the rest pile up on the last one.
  const std::vector<Point> all = grid.FreeCells(18, {});
  EXPECT_EQ(all[15], (Point{302, 242}));
  EXPECT_EQ(all[17], (Point{302, 242}));
  // An area smaller than a cell still has one.
  EXPECT_THAT(IconGrid(50, 50, Cells()).FreeCells(1, {}), ElementsAre(Point{2, 2}));
}

TEST(IconGrid, KeepsCellsInsideTheArea) {
  const IconGrid grid(404, 324, Cells());
  EXPECT_EQ(grid.KeepInside({-30, 500}), (Point{0, 244}));
  EXPECT_EQ(grid.KeepInside({350, 10}), (Point{304, 10}));
  EXPECT_EQ(grid.KeepInside({120, 130}), (Point{120, 130}));
}

TEST(CellMetrics, IconCentredAtTheTopLabelBelowIt) {
  const CellMetrics m = CellMetrics::For(48, 16);
  const Rect icon = m.IconRect({10, 20});
  EXPECT_EQ(icon.Width(), 48);
  EXPECT_EQ(icon.left - 10, (m.width - 48) / 2);
  const Rect label = m.LabelArea({10, 20});
  EXPECT_GT(label.top, icon.bottom);
  EXPECT_LE(label.bottom, 20 + m.height);
  EXPECT_GE(label.Height(), 2 * 16);
  EXPECT_EQ(CellMetrics::For(128, 16).width, 148) << "a large icon widens its cell";
}

// Six icons in two columns of three (reading order 0, 1, 2 down the first column).
std::vector<Rect> TwoColumns() {
  std::vector<Rect> rects;
  for (int column = 0; column < 2; ++column)
    for (int row = 0; row < 3; ++row) rects.push_back(Rect::At({column * 100, row * 80}, 90, 70));
  return rects;
}

IconSelection WithIcons(int count) {
  IconSelection selection;
  for (int i = 0; i < count; ++i) selection.Insert(i);
  return selection;
}

TEST(IconSelection, ClicksWithAndWithoutCtrlAndShift) {
  const std::vector<Rect> rects = TwoColumns();
  IconSelection s = WithIcons(6);
  s.Press(1, false, false, rects);
  EXPECT_THAT(s.Selected(), ElementsAre(1));
  s.Press(4, true, false, rects);  // Shift: 1 to 4 in reading order
  EXPECT_THAT(s.Selected(), ElementsAre(1, 2, 3, 4));
  s.Press(0, true, false, rects);  // from the same anchor backwards, replacing
  EXPECT_THAT(s.Selected(), ElementsAre(0, 1));
  s.Press(5, false, true, rects);  // Ctrl adds one
  s.Press(0, false, true, rects);  // and takes one away
  EXPECT_THAT(s.Selected(), ElementsAre(1, 5));
  EXPECT_EQ(s.Focus(), 0);

  // A plain press on a selected icon keeps the others for a drag; a click selects it alone.
  s.Press(5, false, false, rects);
  EXPECT_THAT(s.Selected(), ElementsAre(1, 5));
  s.Release(5, false, false);
  EXPECT_THAT(s.Selected(), ElementsAre(5));
  s.Press(-1, true, false, rects);  // Shift on no icon keeps the selection
  EXPECT_THAT(s.Selected(), ElementsAre(5));
  s.Press(-1, false, false, rects);
  EXPECT_TRUE(s.Selected().empty());
}

TEST(IconSelection, RubberBandSelectsAddsOrToggles) {
  const std::vector<Rect> rects = TwoColumns();
  IconSelection s = WithIcons(6);
  s.SelectOnly(0);
  s.BeginBand(false, false);
  s.Band(Rect::Spanning({50, 100}, {150, 120}), rects);  // touches 1 and 4
  EXPECT_THAT(s.Selected(), ElementsAre(1, 4));
  s.Band(Rect::Spanning({50, 100}, {60, 110}), rects);  // shrinks back to 1
  EXPECT_THAT(s.Selected(), ElementsAre(1));
  s.BeginBand(false, true);                            // Ctrl toggles against what was selected
  s.Band(Rect::Spanning({10, 10}, {20, 100}), rects);  // touches 0 and 1
  EXPECT_THAT(s.Selected(), ElementsAre(0));
  s.BeginBand(true, false);  // Shift adds
  s.Band(Rect::Spanning({110, 170}, {120, 180}), rects);
  EXPECT_THAT(s.Selected(), ElementsAre(0, 5));
}

TEST(IconSelection, ArrowsHomeAndEndMoveTheFocus) {
  const std::vector<Rect> rects = TwoColumns();
  IconSelection s = WithIcons(6);
  s.Move(Direction::kRight, false, rects);  // no focus yet: the first icon takes it
  EXPECT_THAT(s.Selected(), ElementsAre(0));
  s.Move(Direction::kRight, false, rects);
  s.Move(Direction::kDown, true, rects);
  EXPECT_THAT(s.Selected(), ElementsAre(3, 4));
  EXPECT_EQ(s.Focus(), 4);
  s.Move(Direction::kRight, false, rects);  // nothing further right: stays
  EXPECT_EQ(s.Focus(), 4);
  s.MoveToEnd(false, false, rects);
  EXPECT_THAT(s.Selected(), ElementsAre(0));
  s.MoveToEnd(true, true, rects);
  EXPECT_THAT(s.Selected(), ElementsAre(0, 5));
  EXPECT_EQ(Neighbour(rects, 4, Direction::kUp), 3);
  EXPECT_EQ(Neighbour(rects, 1, Direction::kLeft), -1);
}

TEST(IconSelection, FollowsIconsThatComeAndGo) {
  const std::vector<Rect> rects = TwoColumns();
  IconSelection s = WithIcons(3);
  s.Press(2, false, false, rects);
  s.Insert(0);  // a new icon before it
  EXPECT_THAT(s.Selected(), ElementsAre(3));
  EXPECT_EQ(s.Focus(), 3);
  s.Erase(1);
  EXPECT_THAT(s.Selected(), ElementsAre(2));
  s.Erase(2);  // the focused one goes
  EXPECT_TRUE(s.Selected().empty());
  EXPECT_EQ(s.Focus(), -1);
  s.Press(1, true, false, rects);  // no anchor left: a plain click
  EXPECT_THAT(s.Selected(), ElementsAre(1));
}

}  // namespace
}  // namespace icons
