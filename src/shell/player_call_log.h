#pragma once
// A trace of what the shell asks of the player, one timestamped line per call, for diagnosing
// pacing and control problems on a user's desktop: set SCENEPORTER_PLAYER_LOG to a file name.
#include <memory>
#include <string>

#include "player/player_port.h"

namespace shell {

// Wraps player so that every call is appended to the file at path ("<steady ms> <Call> <args>").
// Returns player unchanged when the file cannot be opened.
std::unique_ptr<player::PlayerPort> WithCallLog(std::unique_ptr<player::PlayerPort> player,
                                                const std::string& path);

}  // namespace shell
