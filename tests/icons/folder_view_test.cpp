// The desktop folder view on a real folder, with GIO's file monitor and GTK's icon theme (which
// needs a display).
#include "platform/icons/folder_view.h"

#include <gio/gio.h>
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <gtk/gtk.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>

namespace icons {
namespace {

namespace fs = std::filesystem;
using ::testing::ElementsAre;
using window::Message;

// Runs the main loop until the condition holds, for at most three seconds.
bool RunUntil(const std::function<bool()>& condition) {
  // Polls rather than blocks: each turn runs at most one ready main-loop source without waiting,
  // then sleeps 2 ms, so GIO monitor events get dispatched while the deadline is checked.
  const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(3);
  while (!condition()) {
    if (std::chrono::steady_clock::now() > end) return false;
    g_main_context_iteration(nullptr, FALSE);
    g_usleep(2000);
  }
  return true;
}

// Counts the listener's callbacks so tests can check how many paints and drags happened and which
// renames were reported, in order.
class Recorder : public FolderView::Listener {
 public:
  void OnPainted() override { ++paints; }
  void OnBeginDrag() override { ++drags; }
  void OnRenamed(const std::string& from, const std::string& to) override {
    renames.emplace_back(from, to);
  }
  int paints = 0;
  int drags = 0;
  std::vector<std::pair<std::string, std::string>> renames;
};

class FolderViewTest : public ::testing::Test {
 protected:
  // gtk_init_check returns false without a display instead of aborting; the result is kept for the
  // suite so every case can skip in SetUp.
  static void SetUpTestSuite() { haveDisplay_ = gtk_init_check(nullptr, nullptr); }
  void SetUp() override {
    if (!haveDisplay_) GTEST_SKIP() << "no display for GTK";
    // One folder per process: ctest runs the cases side by side, and a folder they shared would
    // be emptied under one case by another's set-up.
    dir_ = fs::path(testing::TempDir()) / ("folder_view-" + std::to_string(getpid()));
    // Removed first so files left by an earlier run with the same id don't change the item list.
    fs::remove_all(dir_);
    fs::create_directories(dir_);
    Write("b.txt", "b");
    Write("a.txt", "a");
    Write(".hidden", "not shown");
    // Its own name sorts it last, its file name would sort it first.
    Write("0-launcher.desktop",
          "[Desktop Entry]\nType=Application\nName=Zebra\nExec=true\nIcon=folder\n");
  }
  void TearDown() override { fs::remove_all(dir_); }
  void Write(const std::string& name, const std::string& text) {
    // The temporary stream is flushed and closed at the end of the statement, so the file is
    // complete before the view reads it.
    std::ofstream(dir_ / name) << text;
  }
  std::vector<std::string> Names(const FolderView& view) {
    std::vector<std::string> names;
    for (int i = 0; i < view.ItemCount(); ++i) names.push_back(view.ItemName(i));
    return names;
  }
  // The second field carries modifier keys such as MK_LBUTTON, the third the packed point.
  static Message Mouse(uint32_t message, Point at, uintptr_t keys = 0) {
    return {message, keys, window::MakePointParam(at.x, at.y)};
  }
  static Point Centre(const Rect& r) { return {(r.left + r.right) / 2, (r.top + r.bottom) / 2}; }

  static inline bool haveDisplay_ = false;
  fs::path dir_;
  Recorder recorder_;
};

TEST_F(FolderViewTest, LauncherShowsItsOwnNameAndHiddenFilesStayHidden) {
  GFile* launcher = g_file_new_for_path((dir_ / "0-launcher.desktop").c_str());
  const auto entry = LoadEntry(launcher);
  g_object_unref(launcher);
  ASSERT_TRUE(entry);
  EXPECT_EQ(entry->label, "Zebra");
  EXPECT_TRUE(entry->launcher);
  EXPECT_FALSE(entry->executable) << "written without the executable bit";
  ASSERT_TRUE(entry->icon);
  gchar* icon = g_icon_to_string(entry->icon.get());
  EXPECT_STREQ(icon, "folder");
  g_free(icon);
  GFile* hidden = g_file_new_for_path((dir_ / ".hidden").c_str());
  // A dot file yields no entry at all.
  EXPECT_FALSE(LoadEntry(hidden));
  g_object_unref(hidden);
}

TEST_F(FolderViewTest, FoldersComeFirst) {
  // A folder named to sort last by name still comes first.
  fs::create_directory(dir_ / "zz folder");
  FolderView view(dir_.string(), 800, 600, recorder_);
  EXPECT_THAT(Names(view), ElementsAre("zz folder", "a.txt", "b.txt", "0-launcher.desktop"));
}

TEST_F(FolderViewTest, LaysOutTheFolderAndFollowsItsFiles) {
  FolderView view(dir_.string(), 800, 600, recorder_);
  EXPECT_THAT(Names(view), ElementsAre("a.txt", "b.txt", "0-launcher.desktop"));
  const Point first = view.ItemPosition(0);
  const Point second = view.ItemPosition(1);
  EXPECT_EQ(first.x, second.x) << "column by column";
  EXPECT_GT(second.y, first.y);

  Write("c.txt", "c");
  // Written after the view is built, c.txt appears only once the loop dispatches the monitor's
  // event, and it goes to the end rather than being sorted in.
  ASSERT_TRUE(RunUntil([&] { return view.ItemCount() == 4; }));
  EXPECT_EQ(view.ItemName(3), "c.txt");
  EXPECT_EQ(view.ItemPosition(3).x, first.x);
  EXPECT_GT(view.ItemPosition(3).y, view.ItemPosition(2).y) << "the next free cell";

  // Set before the rename, so the check shows the position carried over to the new name.
  view.SetItemPosition(1, {400, 300});
  fs::rename(dir_ / "b.txt", dir_ / "renamed.txt");
  // Even though renamed.txt would now sort after c.txt, the item keeps index 1.
  ASSERT_TRUE(RunUntil([&] { return view.ItemName(1) == "renamed.txt"; }));
  EXPECT_EQ(view.ItemPosition(1), (Point{400, 300})) << "a renamed file keeps its place";
  EXPECT_THAT(recorder_.renames,
              ElementsAre(std::pair<std::string, std::string>{"b.txt", "renamed.txt"}));

  fs::remove(dir_ / "a.txt");
  ASSERT_TRUE(RunUntil([&] { return view.ItemCount() == 3; }));
  // With a.txt gone, the others move up one index in their existing order.
  EXPECT_THAT(Names(view), ElementsAre("renamed.txt", "0-launcher.desktop", "c.txt"));
}

TEST_F(FolderViewTest, ClicksBandsAndDragsOfTheUser) {
  FolderView view(dir_.string(), 800, 600, recorder_);
  view.SetVisible(true);
  const Point a = Centre(view.IconRect(0));
  view.OnMessage(Mouse(window::WM_LBUTTONDOWN, a));
  view.OnMessage(Mouse(window::WM_LBUTTONUP, a));
  EXPECT_THAT(view.SelectedItems(), ElementsAre(0));

  // A rubber band from empty space over the second and third icons.
  const Point empty{700, 500};
  // The band runs from (700, 500) to just inside the third item's left and the second item's top,
  // so the first item, above the second, stays outside it.
  const Rect third = view.ItemBounds(2);
  view.OnMessage(Mouse(window::WM_LBUTTONDOWN, empty));
  view.OnMessage(Mouse(window::WM_MOUSEMOVE, {third.left + 5, view.ItemBounds(1).top + 5},
                       window::MK_LBUTTON));
  EXPECT_THAT(view.SelectedItems(), ElementsAre(1, 2));
  // The band's rectangle is non-empty while dragging and empty after the button is released.
  EXPECT_FALSE(view.TransientBounds().Empty());
  view.OnMessage(Mouse(window::WM_LBUTTONUP, {third.left + 5, 20}));
  EXPECT_TRUE(view.TransientBounds().Empty());

  // Both dragged by the second one: a small wobble is still a click, then they move together.
  const Point b = Centre(view.IconRect(1));
  const Point from1 = view.ItemPosition(1), from2 = view.ItemPosition(2);
  view.OnMessage(Mouse(window::WM_LBUTTONDOWN, b));
  // A move of 2 by 1 pixels stays under the drag threshold, so no drag starts.
  view.OnMessage(Mouse(window::WM_MOUSEMOVE, {b.x + 2, b.y + 1}, window::MK_LBUTTON));
  EXPECT_EQ(recorder_.drags, 0);
  view.OnMessage(Mouse(window::WM_MOUSEMOVE, {b.x + 300, b.y + 50}, window::MK_LBUTTON));
  EXPECT_EQ(recorder_.drags, 1);
  // Positions stay put during the drag; on release every selected item moves by the full offset
  // (300, 50).
  EXPECT_EQ(view.ItemPosition(1), from1) << "placed when dropped";
  view.OnMessage(Mouse(window::WM_LBUTTONUP, {b.x + 300, b.y + 50}));
  EXPECT_EQ(view.ItemPosition(1), (Point{from1.x + 300, from1.y + 50}));
  EXPECT_EQ(view.ItemPosition(2), (Point{from2.x + 300, from2.y + 50}));
  EXPECT_THAT(view.SelectedItems(), ElementsAre(1, 2));

  // Dropped past the edge, an icon stays on the screen.
  const Point c = Centre(view.IconRect(0));
  view.OnMessage(Mouse(window::WM_LBUTTONDOWN, c));
  // The drop 500 pixels left and 2000 down is held in: x becomes 0 and the bounds end within the
  // 600-pixel height.
  view.OnMessage(Mouse(window::WM_MOUSEMOVE, {c.x - 500, c.y + 2000}, window::MK_LBUTTON));
  view.OnMessage(Mouse(window::WM_LBUTTONUP, {c.x - 500, c.y + 2000}));
  EXPECT_EQ(view.ItemPosition(0).x, 0);
  EXPECT_LE(view.ItemBounds(0).bottom, 600);

  // Ctrl+A selects all three items; Escape then clears the selection.
  view.OnMessage({window::WM_KEYDOWN, 'A', window::MK_CONTROL});
  EXPECT_THAT(view.SelectedItems(), ElementsAre(0, 1, 2));
  view.OnMessage({window::WM_KEYDOWN, window::VK_ESCAPE, 0});
  EXPECT_TRUE(view.SelectedItems().empty());
  // OnMessage returns false for messages it doesn't handle.
  EXPECT_FALSE(view.OnMessage({window::WM_TIMER, 1, 0})) << "not input: not the view's";
}

TEST_F(FolderViewTest, PaintsItsIconsOnlyWhileShownAndClearsWhatTheyLeave) {
  FolderView view(dir_.string(), 400, 300, recorder_);
  // Largest alpha inside the rectangle once it is clipped to the view; pixels are 4 bytes with
  // alpha at offset 3, and rows are Stride bytes apart.
  auto alpha_in = [&view](const Rect& r) {
    int most = 0;
    for (int y = std::max(0, r.top); y < std::min(view.Height(), r.bottom); ++y)
      for (int x = std::max(0, r.left); x < std::min(view.Width(), r.right); ++x)
        most = std::max<int>(most, view.Pixels()[y * view.Stride() + 4 * x + 3]);
    return most;
  };
  const Rect icon = view.IconRect(0);
  // Painted while not visible, every pixel stays fully transparent.
  view.PaintNow();
  EXPECT_EQ(alpha_in({0, 0, 400, 300}), 0) << "hidden at first";
  view.SetVisible(true);
  // SetVisible leaves the paint to the main loop when idle, so the loop is spun until OnPainted
  // has fired at least twice.
  ASSERT_TRUE(RunUntil([&] { return recorder_.paints >= 2; })) << "painted once the loop is idle";
  EXPECT_EQ(alpha_in(icon), 255);
  const Rect label = view.ItemBounds(0);
  // The strip from 2 pixels below the icon to the item's bottom holds only the label, so its alpha
  // comes from the text.
  EXPECT_GT(alpha_in({label.left, icon.bottom + 2, label.right, label.bottom}), 100) << "its label";

  view.SetItemPosition(0, {250, 150});
  view.PaintNow();
  // Repainting after the move clears the old icon area back to zero alpha.
  EXPECT_EQ(alpha_in(icon), 0) << "nothing left where it was";
  EXPECT_EQ(alpha_in(view.IconRect(0)), 255);
}

}  // namespace
}  // namespace icons
