/*
 * Tests the placed-icons file and the reading of pcmanfm desktop layouts, each case in a
 * per-process temporary folder that the fixture empties before and removes after. The first case
 * round-trips positions and checks which lines survive; the second builds two profiles and checks
 * which is chosen and how item corners become icon corners.
 */
#include "platform/icons/placed_icons.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

namespace icons {
namespace {

namespace fs = std::filesystem;
using ::testing::ElementsAre;

class PlacedIconsTest : public ::testing::Test {
 protected:
  // One folder per process: ctest runs the cases side by side.
  PlacedIconsTest()
      : dir_(fs::path(testing::TempDir()) / ("placed_icons-" + std::to_string(getpid()))) {
    // Clears anything left under the same process id by an earlier run.
    fs::remove_all(dir_);
    fs::create_directories(dir_);
  }
  ~PlacedIconsTest() override { fs::remove_all(dir_); }
  void Write(const fs::path& relative, const std::string& text) {
    fs::create_directories((dir_ / relative).parent_path());
    std::ofstream(dir_ / relative) << text;
  }
  fs::path dir_;
};

TEST_F(PlacedIconsTest, OurFileKeepsNamesWithSpacesAndSkipsWhatDoesNotRead) {
  const std::string path = (dir_ / "state/sceneporter/desktop-icons").string();
  EXPECT_TRUE(ReadPlacedIcons(path).empty()) << "no file yet";
  const std::vector<PlacedIcon> placed = {
      {"notes.txt", {12, 34}}, {"my  photo [1].png", {-5, 700}}, {"two\nlines", {1, 1}}};
  ASSERT_TRUE(WritePlacedIcons(path, placed));  // its folder is made
  // The name holding a newline does not come back; spaces and brackets do.
  EXPECT_THAT(ReadPlacedIcons(path), ElementsAre(placed[0], placed[1]));

  // Lines without a name or with a non-numeric coordinate are skipped, and the name runs to the
  // end of its line.
  std::ofstream(path, std::ios::app) << "garbage\n7 8\n9 x name\n10 11 last one\n";
  EXPECT_THAT(ReadPlacedIcons(path),
              ElementsAre(placed[0], placed[1], PlacedIcon{"last one", {10, 11}}));
  // Writing fails when a folder on the path is a file.
  EXPECT_FALSE(
      WritePlacedIcons((dir_ / "state/sceneporter/desktop-icons/under a file").string(), placed));
}

TEST_F(PlacedIconsTest, PcmanfmDesktopGivesIconCornersFromItsNewestProfile) {
  EXPECT_FALSE(ReadPcmanfmDesktop(dir_.string()).has_value());
  Write("pcmanfm/LXDE/desktop-items-0.conf", "[old.txt]\nx=1\ny=1\n");
  Write("pcmanfm/default/desktop-items-0.conf",
        "[*]\nwallpaper_mode=color\nx=5\ny=5\n\n"
        "[notes.txt]\nx=342\ny=274\n\n"
        "[no y]\nx=3\n\n"
        "[my [odd] name]\ny=20\nx=102\n");
  // Backdating the LXDE profile makes the default profile the newest.
  fs::last_write_time(dir_ / "pcmanfm/LXDE/desktop-items-0.conf",
                      fs::file_time_type::clock::now() - std::chrono::hours(1));
  auto desktop = ReadPcmanfmDesktop(dir_.string());
  // The "[*]" section and the item without y give no icon; 342 + (116 - 48) / 2 = 376 and 274 + 7
  // = 281.
  ASSERT_TRUE(desktop);
  EXPECT_EQ(desktop->iconSize, 48);
  // Its items are 116 pixels wide with the icon centred, 7 pixels below the item's top.
  EXPECT_THAT(desktop->icons, ElementsAre(PlacedIcon{"notes.txt", {376, 281}},
                                          PlacedIcon{"my [odd] name", {136, 27}}));

  // The [ui] size wins: 342 + (116 - 64) / 2 = 368.
  Write("libfm/libfm.conf", "[config]\nbig_icon_size=96\n[ui]\nbig_icon_size=64\n");
  desktop = ReadPcmanfmDesktop(dir_.string());
  EXPECT_EQ(desktop->iconSize, 64);
  EXPECT_EQ(desktop->icons[0].at, (Point{368, 281}));
}

}  // namespace
}  // namespace icons
