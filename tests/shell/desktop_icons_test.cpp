#include "desktop/desktop_icons.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

namespace desktop {
namespace {

// An in-process icon list: items with a name and a position, icons of one of a few sizes that
// control + wheel steps through, and a record of every position set.
class StandInList : public IconList {
 public:
  // One icon: its name, its top-left position, and whether the user has it selected.
  struct Item {
    std::string text;
    Point position;
    bool selected = false;
  };
  std::vector<Item> items;
  bool visible = true;
  // The icon sizes that ZoomIcons steps through, smallest first; sizeIndex picks the current one,
  // so the default of 1 means 32.
  std::vector<int> sizes{16, 32, 48, 64};
  size_t sizeIndex = 1;
  Point origin;
  // What HeaderHeight reports; the desktop moves the hosted list up by this much.
  int header = 0;
  // Counts ZoomIcons calls, so a test can bound how many steps the size matching takes.
  int zooms = 0;
  std::vector<std::pair<int, Point>> positionsSet;
  Rect window{0, 0, 800, 600};
  // A desktop that keeps only the icons placed by hand (and takes in newly placed ones).
  bool placesEveryItem = true;

  void Add(std::string text, Point p) { items.push_back({std::move(text), p}); }

  bool IsVisible() override { return visible; }
  void Show(bool show) override { visible = show; }
  int ItemCount() override { return static_cast<int>(items.size()); }
  std::optional<std::string> ItemText(int i) override {
    if (i < 0 || i >= ItemCount()) return std::nullopt;
    return items[i].text;
  }
  std::optional<Point> ItemPosition(int i) override {
    if (i < 0 || i >= ItemCount()) return std::nullopt;
    return items[i].position;
  }
  // Logs the write before the range check, so even an index past the end shows up in positionsSet.
  void SetItemPosition(int i, Point p) override {
    positionsSet.emplace_back(i, p);
    if (i >= 0 && i < ItemCount()) items[i].position = p;
  }
  int IconSize() const { return sizes[sizeIndex]; }
  std::optional<Rect> IconRect(int i) override {
    if (i < 0 || i >= ItemCount()) return std::nullopt;
    const Point p = items[i].position;
    return Rect{p.x, p.y, p.x + IconSize(), p.y + IconSize()};
  }
  // 70 wide and the icon size plus 20 tall: at size 48 a selection box is 68 high, which is the
  // height the bounds expectations below add.
  std::optional<Rect> SelectBounds(int i) override {
    if (i < 0 || i >= ItemCount()) return std::nullopt;
    const Point p = items[i].position;
    return Rect{p.x, p.y, p.x + 70, p.y + IconSize() + 20};
  }
  std::vector<int> SelectedItems() override {
    std::vector<int> selected;
    for (int i = 0; i < ItemCount(); ++i)
      if (items[i].selected) selected.push_back(i);
    return selected;
  }
  Rect WindowRect() override { return window; }
  void MoveTo(Point p) override { origin = p; }
  int HeaderHeight() override { return header; }
  // Only the sign of delta matters: each call takes one step, clamped at the smallest and largest
  // sizes.
  void ZoomIcons(int delta) override {
    ++zooms;
    if (delta > 0 && sizeIndex + 1 < sizes.size()) ++sizeIndex;
    if (delta < 0 && sizeIndex > 0) --sizeIndex;
  }
  bool PlacesEveryItem() override { return placesEveryItem; }
  // With placesEveryItem false, the new item is appended and its index, the old count, is
  // returned; otherwise the base IconList handles it.
  int AddItem(const std::string& text, Point p) override {
    if (placesEveryItem) return IconList::AddItem(text, p);
    Add(text, p);
    return ItemCount() - 1;
  }
};

class StandInView : public HostedView {
 public:
  StandInList list;
  bool windowVisible = true;
  bool IsWindowVisible() override { return windowVisible; }
  void ShowWindow(bool show) override { windowVisible = show; }
  IconList* List() override { return &list; }
};

// Keeps the number of bounds updates, the latest bounds, and every draw flag in the order it was
// set.
class RecordingOverlay : public IconOverlay {
 public:
  int updates = 0;
  Rect lastBounds;
  std::vector<bool> drawFlags;
  void UpdateIconOverlay(const Rect& bounds) override {
    ++updates;
    lastBounds = bounds;
  }
  void SetDrawOverlay(bool draw) override { drawFlags.push_back(draw); }
};

class DesktopIconsTest : public ::testing::Test {
 protected:
  // The getter yields null whenever desktopListPresent_ is false. desktop_ is declared last, so it
  // is built after, and destroyed before, the objects it points at.
  DesktopIconsTest()
      : desktop_([this] { return desktopListPresent_ ? &desktopList_ : nullptr; }, &view_) {
    desktopList_.sizes = {16, 32, 48, 64};
    desktopList_.sizeIndex = 2;  // 48 on the desktop, 32 in the hosted view at first
    desktopList_.Add("Home", {20, 10});
    desktopList_.Add("Trash", {20, 110});
    desktopList_.Add("notes.txt", {120, 10});
    desktopList_.Add("Trash", {220, 310});  // same name again: the later one wins
    // The hosted view has one extra name, only-here, that the desktop list lacks, and it starts
    // every icon at the origin.
    for (const char* name : {"Home", "Trash", "notes.txt", "only-here"}) view_.list.Add(name, {0, 0});
    // With a header height of 24, the first tick leaves the hosted list at y -24.
    view_.list.header = 24;
    desktop_.SetOverlay(&overlay_);
    EXPECT_TRUE(desktop_.Attach());
  }

  StandInList desktopList_;
  bool desktopListPresent_ = true;
  StandInView view_;
  RecordingOverlay overlay_;
  DS_Desktop desktop_;
};

TEST_F(DesktopIconsTest, FirstSyncPlacesHostedIconsWhereTheDesktopHasThem) {
  EXPECT_FALSE(view_.windowVisible) << "the view stays hidden until its icons are placed";
  ASSERT_TRUE(desktop_.SyncIcons());
  const auto& hosted = view_.list.items;
  EXPECT_EQ(hosted[0].position, (Point{20, 10}));
  // Hosted Trash takes {220, 310} from desktop item 3, the later of the two, and 3 is also the
  // index Icons records.
  EXPECT_EQ(hosted[1].position, (Point{220, 310}));
  EXPECT_EQ(hosted[2].position, (Point{120, 10}));
  // only-here has no desktop counterpart, so it is parked at kOutOfSight.
  EXPECT_EQ(hosted[3].position, kOutOfSight);
  EXPECT_EQ(desktop_.Icons().at("Trash").index, 3);
  EXPECT_EQ(view_.list.origin, (Point{0, -24}));
  EXPECT_EQ(view_.list.IconSize(), 48);
  EXPECT_TRUE(view_.windowVisible);
  EXPECT_TRUE(view_.list.visible);
  // Bounds over the icons inside the window (the out-of-sight one is left out), with one item
  // height of slack below.
  EXPECT_EQ(desktop_.IconBounds(), (Rect{20, 10, 290, 310 + 68 + 68}));

  // Nothing changed: an ordinary tick reads nothing and moves nothing.
  desktopList_.positionsSet.clear();
  view_.list.positionsSet.clear();
  EXPECT_FALSE(desktop_.SyncIcons());
  EXPECT_TRUE(view_.list.positionsSet.empty());
  EXPECT_TRUE(desktopList_.positionsSet.empty());
  EXPECT_EQ(overlay_.updates, 0);
}

TEST_F(DesktopIconsTest, ANewIconOnTheDesktopIsPlacedAtTheNextTick) {
  desktop_.SyncIcons();
  desktopList_.Add("new.png", {320, 20});
  view_.list.Add("new.png", {0, 0});
  ASSERT_TRUE(desktop_.SyncIcons());
  EXPECT_EQ(view_.list.items[4].position, (Point{320, 20}));
}

TEST_F(DesktopIconsTest, IconsDraggedInTheHostedViewMoveOnTheDesktopOnceTheDragEnds) {
  desktop_.SyncIcons();
  for (int i : {0, 2, 3}) view_.list.items[i].selected = true;  // "only-here" is not on the desktop
  desktop_.OnBeginDrag();
  EXPECT_THAT(desktop_.DraggedItems(), ::testing::ElementsAre(0, 2, 3));

  EXPECT_TRUE(desktop_.SyncIcons());  // still where it was: the drag goes on
  EXPECT_THAT(desktop_.DraggedItems(), ::testing::SizeIs(3));
  EXPECT_TRUE(desktopList_.positionsSet.empty());

  view_.list.items[0].position = {400, 400};
  view_.list.items[2].position = {500, 400};
  view_.list.items[3].position = {600, 400};
  desktop_.SyncIcons();
  // Desktop items 0 and 2 are Home and notes.txt; only-here has no desktop item, so its move is
  // not written.
  EXPECT_THAT(desktopList_.positionsSet,
              ::testing::ElementsAre(std::pair{0, Point{400, 400}}, std::pair{2, Point{500, 400}}));
  EXPECT_EQ(desktop_.Icons().at("Home").x, 400);
  EXPECT_TRUE(desktop_.DraggedItems().empty());
  EXPECT_EQ(overlay_.updates, 1);
  // only-here now sits inside the window at x 600, so its 70-wide selection box sets the right
  // edge at 670.
  EXPECT_EQ(desktop_.IconBounds().right, 600 + 70);
}

TEST_F(DesktopIconsTest, ADragDroppedWhereItBeganIsReplacedByTheNextOne) {
  desktop_.SyncIcons();
  view_.list.items[0].selected = true;
  desktop_.OnBeginDrag();
  desktop_.SyncIcons();  // dropped where it was: nothing to copy
  view_.list.items[0].selected = false;
  view_.list.items[2].selected = true;
  desktop_.OnBeginDrag();
  EXPECT_THAT(desktop_.DraggedItems(), ::testing::ElementsAre(2));
  view_.list.items[2].position = {500, 400};
  desktop_.SyncIcons();
  // Only the second drag's item is written; the first drag, dropped in place, left nothing
  // pending.
  EXPECT_THAT(desktopList_.positionsSet, ::testing::ElementsAre(std::pair{2, Point{500, 400}}));
}

TEST_F(DesktopIconsTest, ADesktopKeepingOnlyPlacedIconsLeavesTheRestToTheViewAndLearnsNewPlaces) {
  // Hosted icons that this desktop lacks keep the view's own layout instead of being parked out of
  // sight.
  desktopList_.placesEveryItem = false;
  view_.list.items[3].position = {500, 20};  // where the view laid it out
  desktop_.SyncIcons();
  EXPECT_EQ(view_.list.items[0].position, (Point{20, 10}));
  EXPECT_EQ(view_.list.items[3].position, (Point{500, 20}));

  view_.list.items[3].selected = true;
  desktop_.OnBeginDrag();
  view_.list.items[3].position = {600, 300};
  desktop_.SyncIcons();
  // Dragging only-here made the desktop learn it: AddItem appended it at index 4.
  ASSERT_EQ(desktopList_.ItemCount(), 5);
  EXPECT_EQ(desktopList_.items[4].text, "only-here");
  EXPECT_EQ(desktopList_.items[4].position, (Point{600, 300}));

  // A new file: every icon goes back to its place, the newly placed one too.
  view_.list.items[3].position = {0, 0};
  view_.list.Add("new.png", {700, 0});
  desktop_.SyncIcons();
  // only-here returns to the place the desktop learned from the drag.
  EXPECT_EQ(view_.list.items[3].position, (Point{600, 300}));
  // new.png is not on the desktop, so it keeps where the view put it.
  EXPECT_EQ(view_.list.items[4].position, (Point{700, 0}));
}

TEST_F(DesktopIconsTest, EveryPaintOfTheHostedListHandsTheOverlayTheBoundsAsTheyAreNow) {
  desktop_.SyncIcons();
  view_.list.items[2].position = {700, 500};  // say a longer name after a rename
  desktop_.OnListPainted();
  EXPECT_EQ(overlay_.updates, 1);
  // Worked example: notes.txt at {700, 500} gives right 700 + 70 = 770 and bottom 500 + 68 for its
  // box plus 68 of slack, 636, while left and top still come from Home at {20, 10}.
  EXPECT_EQ(overlay_.lastBounds, (Rect{20, 10, 770, 500 + 68 + 68}));
}

TEST_F(DesktopIconsTest, IconsHiddenByTheUserStayOutOfEveryTick) {
  desktop_.SyncIcons();
  EXPECT_TRUE(desktop_.IconsVisible());
  desktop_.ToggleIcons();
  EXPECT_FALSE(desktop_.IconsVisible());
  EXPECT_FALSE(view_.list.visible);
  EXPECT_TRUE(desktopList_.visible) << "the desktop's own list is not the one toggled";
  view_.list.Add("new.png", {0, 0});
  desktopList_.Add("new.png", {320, 20});
  // While the icons are hidden, the tick returns false and the new hosted icon stays at {0, 0}.
  EXPECT_FALSE(desktop_.SyncIcons());
  EXPECT_EQ(view_.list.items[4].position, (Point{0, 0}));

  desktop_.ToggleIcons();
  EXPECT_TRUE(desktop_.SyncIcons());
  EXPECT_EQ(view_.list.items[4].position, (Point{320, 20}));
  // The overlay was told to stop drawing when the icons were hidden and to draw again when they
  // were shown.
  EXPECT_THAT(overlay_.drawFlags, ::testing::ElementsAre(false, true));
}

TEST_F(DesktopIconsTest, HostedIconsFollowTheDesktopsOwnHiddenState) {
  desktopList_.visible = false;
  desktop_.SyncIcons();
  EXPECT_TRUE(view_.windowVisible);
  // The window still shows, but the hosted list mirrors the desktop's hidden list.
  EXPECT_FALSE(view_.list.visible);
  EXPECT_FALSE(desktop_.IconsVisible());
}

// Each case builds its own one-icon desktop with a single size and checks where the hosted zoom
// settles.
TEST_F(DesktopIconsTest, IconSizeMatchingStopsWhenTheZoomEnds) {
  const struct {
    std::vector<int> hosted_sizes;
    size_t start;
    int desktop_size;
    int expected;
  } cases[] = {
      {{16, 32, 48, 64}, 3, 32, 32},  // shrinks
      {{16, 32}, 0, 48, 32},          // cannot grow further: stops at its largest
      {{16, 24, 40}, 2, 32, 40},      // shrinks past it to 24, then grows back to 40
  };
  for (const auto& c : cases) {
    StandInList desktop_list;
    desktop_list.sizes = {c.desktop_size};
    desktop_list.sizeIndex = 0;
    desktop_list.Add("a", {1, 1});
    StandInView view;
    view.list.sizes = c.hosted_sizes;
    view.list.sizeIndex = c.start;
    view.list.Add("a", {0, 0});
    // The lambda captures by reference; desktop_list is declared first, so it outlives desktop
    // within each pass of the loop.
    DS_Desktop desktop([&] { return &desktop_list; }, &view);
    desktop.Attach();
    desktop.SyncIcons();
    EXPECT_EQ(view.list.IconSize(), c.expected) << "desktop " << c.desktop_size;
    // At most four ZoomIcons calls per case: the matching has to stop rather than keep stepping.
    EXPECT_LE(view.list.zooms, 4);
  }
}

TEST(EmptyDesktopTest, IsShownAtTheFirstTickAndCanBeHidden) {
  StandInList desktop_list;
  StandInView view;
  RecordingOverlay overlay;
  DS_Desktop desktop([&] { return &desktop_list; }, &view);
  desktop.SetOverlay(&overlay);
  desktop.Attach();
  EXPECT_TRUE(desktop.SyncIcons());
  EXPECT_TRUE(view.windowVisible);
  EXPECT_FALSE(desktop.SyncIcons()) << "nothing new at the next tick";
  desktop.ToggleIcons();
  EXPECT_FALSE(desktop.IconsVisible());
  EXPECT_THAT(overlay.drawFlags, ::testing::ElementsAre(false));
}

TEST(DesktopWithoutIconListTest, IconCommandsDoNothingWithoutAList) {
  RecordingOverlay overlay;
  // Built with only a list getter, one that always returns null, and no hosted view.
  DS_Desktop desktop([] { return nullptr; });
  desktop.SetOverlay(&overlay);
  EXPECT_FALSE(desktop.Attach());
  EXPECT_FALSE(desktop.IconsVisible());
  desktop.ToggleIcons();
  EXPECT_FALSE(desktop.IconsVisible());
  // ToggleIcons still tells the overlay not to draw, even with no list.
  EXPECT_THAT(overlay.drawFlags, ::testing::ElementsAre(false));
  desktop.OnBeginDrag();
  EXPECT_FALSE(desktop.SyncIcons());
  IconMap map;
  // ReadDesktopIcons reports failure and leaves the map untouched.
  EXPECT_FALSE(desktop.ReadDesktopIcons(map));
  EXPECT_TRUE(map.empty());
}

}  // namespace
}  // namespace desktop
