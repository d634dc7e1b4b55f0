#pragma once
// The program's entry: the desktop wallpaper, and the messages to a running copy.
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "player/player_port.h"
#include "shell/manager.h"

namespace shell {

using PlayerFactory = std::function<std::unique_ptr<player::PlayerPort>()>;
// Called once the toolkit has started, long before the player is made: a player that needs a
// while to get ready (the GL driver) may begin on a thread of its own.
using PlayerPreparation = std::function<void()>;

// The pages behind "Get more wallpapers" and "Open FAQ", as this build was deployed.
WebAddresses DeployedWebAddresses();

// Reads the scene (the built-in one when scene_path is empty), then closes the copy that plays on
// this screen, places the manager window on the desktop, plays the scene and runs until closed
// (by WM_CLOSE, or SIGTERM, SIGINT or SIGHUP). Returns the exit status.
int RunDesktop(const std::string& scene_path, const PlayerFactory& make_player,
               const PlayerPreparation& prepare_player = {});

// Sends WM_CLOSE, kHideWallpaper, kShowWallpaper or kShowSettings to the running copy; 1 when
// there is none.
int SendToRunningCopy(uint32_t message);

// The user's own scenes folder (under the XDG data directory), and where the example scenes are
// installed beside this program (or built, in a build tree).
SceneFolders DeployedSceneFolders();

// No arguments: the desktop wallpaper (or, while a copy runs that no tray shows, that copy's
// settings dialog); --scene FILE: the same with another document; --hide, --show, --close,
// --settings: tell the running copy; --help, --version. Anything else: status 2.
int Main(int argc, char** argv, const PlayerFactory& make_player,
         const PlayerPreparation& prepare_player = {});

}  // namespace shell
