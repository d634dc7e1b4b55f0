// sceneporter: the animated desktop wallpaper.
#include <cstring>

#include "player/player_port.h"
#include "player/snapshot.h"
#include "shell/app.h"

int main(int argc, char** argv) {
  if (argc >= 2 && std::strcmp(argv[1], "--snapshot") == 0) return player::RunSnapshot(argc, argv);
  return shell::Main(argc, argv, [] { return player::CreateScenePlayer(); });
}
