// Runs a scene headless for many frames on a synthetic clock and reports the process's resident
// memory along the way, so growth after the first frames shows.
//   soak_memory SCENE [FRAMES] [WIDTHxHEIGHT]
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>

#include "player/player.h"

namespace {

long ResidentKiB() {
  std::ifstream status("/proc/self/status");
  std::string line;
  while (std::getline(status, line))
    if (line.rfind("VmRSS:", 0) == 0) return std::strtol(line.c_str() + 6, nullptr, 10);
  return -1;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fprintf(stderr, "usage: soak_memory SCENE [FRAMES] [WIDTHxHEIGHT]\n");
    return 2;
  }
  const long frames = argc > 2 ? std::atol(argv[2]) : 10000;
  unsigned w = 640, h = 360;
  if (argc > 3) std::sscanf(argv[3], "%ux%u", &w, &h);
  double now = 0;
  player::DS_Player player(player::DS_Player::Headless([&now] { return now; }, w, h));
  std::string error;
  if (!player.Create(0) || !player.Load(argv[1], &error)) {
    std::fprintf(stderr, "cannot play %s: %s\n", argv[1], error.c_str());
    return 1;
  }
  player.Start();
  std::printf("%10s %12s\n", "frame", "rss_kib");
  for (long k = 0; k <= frames; ++k) {
    now = k * 0.030;
    player.RenderFrame();
    if (k == 0 || k == 100 || k == 1000 || k % 2500 == 0)
      std::printf("%10ld %12ld\n", k, ResidentKiB());
  }
  return 0;
}
