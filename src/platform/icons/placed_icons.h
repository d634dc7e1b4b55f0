#pragma once
// Where desktop icons were placed by hand: our own small file of positions, and the positions a
// file manager's desktop (pcmanfm) keeps for the icons its user moved.
#include <optional>
#include <string>
#include <vector>

#include "platform/icons/icon_grid.h"

namespace icons {

struct PlacedIcon {
  std::string name;  // the file's name in the desktop folder
  Point at;
  bool operator==(const PlacedIcon&) const = default;
};

// Our file: one line per icon, "x y name". Lines that do not read are skipped; a missing file
// is an empty list.
std::vector<PlacedIcon> ReadPlacedIcons(const std::string& path);
// Replaces the file as a whole (its folder made when missing); false when it cannot be written.
bool WritePlacedIcons(const std::string& path, const std::vector<PlacedIcon>& placed);
// Where ours is kept: the user's state folder ($XDG_STATE_HOME), sceneporter/desktop-icons.
std::string PlacedIconsPath();

// A file manager's desktop as it saved itself: the icons its user placed, each at the top left
// corner of its icon image on the screen, and the size of its icons.
struct FileManagerDesktop {
  std::vector<PlacedIcon> icons;
  int iconSize = 48;
};

// pcmanfm's desktop under config_home ($XDG_CONFIG_HOME): its profile written last
// (pcmanfm/<profile>/desktop-items-0.conf), with the icon size of libfm/libfm.conf. Nothing when
// there is no such file.
std::optional<FileManagerDesktop> ReadPcmanfmDesktop(const std::string& config_home);
// The user's configuration folder ($XDG_CONFIG_HOME).
std::string ConfigHome();

}  // namespace icons
