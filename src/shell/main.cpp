// sceneporter: the animated desktop wallpaper.
#include <cstring>

#include "player/player_port.h"
#include "player/snapshot.h"
#include "shell/app.h"
#include "shell/huge_pages.h"

int main(int argc, char** argv) {
  if (argc >= 2 && std::strcmp(argv[1], "--snapshot") == 0) return player::RunSnapshot(argc, argv);
  // Only the wallpaper's start allocates enough to gain from it.
  if (argc == 1 || std::strcmp(argv[1], "--scene") == 0) shell::UseHugePagesForTheHeap();
  player::ScenePlayerStart start;
  return shell::Main(
      argc, argv, [&start] { return start.CreatePlayer(); }, [&start] { start.Prepare(); });
}
