/*
 * Keeps a per-user text file of hand-placed desktop icon positions, and reads the layout pcmanfm
 * saved for its own desktop. ReadPlacedIcons and WritePlacedIcons work over the same "x y name"
 * lines, and PlacedIconsPath says where that file lives. ReadPcmanfmDesktop picks the most
 * recently written profile and takes the icon size from libfm.conf through PcmanfmIconSize. It
 * then moves each saved item corner to the top left corner of that item's icon image.
 */
#include "platform/icons/placed_icons.h"

#include <glib.h>

#include <charconv>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string_view>

namespace icons {
namespace {

namespace fs = std::filesystem;

// Accepts only a whole decimal integer after trimming spaces and tabs at both ends and a trailing
// carriage return, so " 42\r" gives 42 while "42px", "+42" or an empty string answer false.
bool ParseInt(std::string_view text, int* value) {
  while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) text.remove_prefix(1);
  while (!text.empty() && (text.back() == ' ' || text.back() == '\t' || text.back() == '\r')) {
    text.remove_suffix(1);
  }
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), *value);
  return error == std::errc() && end == text.data() + text.size();
}

// pcmanfm saves the top left corner of an item 116 pixels wide whose icon is centred in it,
// 7 pixels below its top.
constexpr int kPcmanfmItemWidth = 116;
constexpr int kPcmanfmIconTop = 7;

int PcmanfmIconSize(const std::string& config_home) {
  std::ifstream in(config_home + "/libfm/libfm.conf");
  std::string line;
  bool in_ui = false;
  // Stays 48 when the file is missing, has no [ui] group or gives no usable value; when several
  // valid big_icon_size lines appear, the last one wins.
  int size = 48;
  while (std::getline(in, line)) {
    if (!line.empty() && line.front() == '[') {
      // Every group header resets the flag, so a big_icon_size line under any other group is
      // ignored.
      in_ui = line.rfind("[ui]", 0) == 0;
    } else if (in_ui && line.rfind("big_icon_size=", 0) == 0) {
      int value = 0;
      // 14 is the length of "big_icon_size="; a value outside 8..256 is dropped and the previous
      // size is kept.
      if (ParseInt(std::string_view(line).substr(14), &value) && value >= 8 && value <= 256) {
        size = value;
      }
    }
  }
  return size;
}

}  // namespace

std::vector<PlacedIcon> ReadPlacedIcons(const std::string& path) {
  std::vector<PlacedIcon> placed;
  std::ifstream in(path);
  std::string line;
  while (std::getline(in, line)) {
    std::istringstream fields(line);
    PlacedIcon icon;
    // Needs two integers followed by exactly one space: "12 34 My File" gives (12, 34) and "My
    // File", while "12 34" alone or "a b c" is skipped.
    if (!(fields >> icon.at.x >> icon.at.y) || fields.get() != ' ') continue;
    // Takes the rest of the line unchanged, so any further spaces belong to the name.
    std::getline(fields, icon.name);
    if (!icon.name.empty()) placed.push_back(std::move(icon));
  }
  return placed;
}

bool WritePlacedIcons(const std::string& path, const std::vector<PlacedIcon>& placed) {
  std::string text;
  for (const PlacedIcon& icon : placed) {
    // A name with a line break cannot be written as one line; it is not kept.
    if (icon.name.find('\n') != std::string::npos) continue;
    text += std::to_string(icon.at.x) + ' ' + std::to_string(icon.at.y) + ' ' + icon.name + '\n';
  }
  std::error_code ignored;
  // A failure to make the folder is not checked here; it surfaces through g_file_set_contents'
  // result.
  fs::create_directories(fs::path(path).parent_path(), ignored);
  // Written aside and renamed over the old file: a failed write never loses what was there.
  return g_file_set_contents(path.c_str(), text.data(), static_cast<gssize>(text.size()), nullptr);
}

std::string PlacedIconsPath() {
  return std::string(g_get_user_state_dir()) + "/sceneporter/desktop-icons";
}

std::string ConfigHome() { return g_get_user_config_dir(); }

std::optional<FileManagerDesktop> ReadPcmanfmDesktop(const std::string& config_home) {
  std::error_code error;
  fs::path newest;
  fs::file_time_type newest_time;
  for (const auto& profile : fs::directory_iterator(config_home + "/pcmanfm", error)) {
    const fs::path items = profile.path() / "desktop-items-0.conf";
    const auto written = fs::last_write_time(items, error);
    if (error) continue;
    // When two profiles have equal times, the one met first is kept.
    if (newest.empty() || written > newest_time) newest = items, newest_time = written;
  }
  if (newest.empty()) return std::nullopt;

  FileManagerDesktop desktop;
  desktop.iconSize = PcmanfmIconSize(config_home);
  std::ifstream in(newest);
  std::string line, group;
  std::optional<int> x, y;
  auto take = [&] {
    // An item saved at x=100, y=20 with 48-pixel icons lands at (100 + (116 - 48) / 2, 20 + 7) =
    // (134, 27); a group without both x and y is dropped.
    if (!group.empty() && group != "*" && x && y) {
      desktop.icons.push_back(
          {group, {*x + (kPcmanfmItemWidth - desktop.iconSize) / 2, *y + kPcmanfmIconTop}});
    }
    x.reset();
    y.reset();
  };
  while (std::getline(in, line)) {
    int value = 0;
    if (!line.empty() && line.front() == '[' && line.find(']') != std::string::npos) {
      // take runs at each group header and once after the last line, so coordinates never carry
      // over from one group into the next.
      take();
      group = line.substr(1, line.rfind(']') - 1);
    } else if (line.rfind("x=", 0) == 0 && ParseInt(std::string_view(line).substr(2), &value)) {
      x = value;
    } else if (line.rfind("y=", 0) == 0 && ParseInt(std::string_view(line).substr(2), &value)) {
      y = value;
    }
  }
  take();
  return desktop;
}

}  // namespace icons
