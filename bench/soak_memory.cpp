// A day of the wallpaper in a few minutes: a scene played headless on a synthetic clock at the
// frame timer's period, every frame moved and every Nth rendered into a small back buffer, with the
// wallpaper hidden and shown and the device lost and reset a thousand times each along the way.
// Reports the process's resident memory after the first simulated minute and as the day goes on,
// so that growth shows.
//   soak_memory [SCENE] [HOURS] [WIDTHxHEIGHT] [RENDER_EVERY]
// SCENE "" or "-" is the built-in scene; defaults: 24 hours, 64x36, every 100th frame rendered.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>

#include "player/player.h"

namespace {

constexpr double kPeriod = 0.030;  // the "Normal" pacing level
constexpr long kFramesPerMinute = long(60 / kPeriod);
constexpr int kCycles = 1000;  // hide/show and device loss/reset, each

long ResidentKiB() {
  std::ifstream status("/proc/self/status");
  std::string line;
  while (std::getline(status, line))
    if (line.rfind("VmRSS:", 0) == 0) return std::strtol(line.c_str() + 6, nullptr, 10);
  return -1;
}

}  // namespace

int main(int argc, char** argv) {
  const std::string scene = argc > 1 && std::string(argv[1]) != "-" ? argv[1] : "";
  const double hours = argc > 2 ? std::atof(argv[2]) : 24;
  unsigned w = 64, h = 36;
  if (argc > 3) std::sscanf(argv[3], "%ux%u", &w, &h);
  const long renderEvery = argc > 4 ? std::max(1L, std::atol(argv[4])) : 100;
  const long frames = long(hours * 3600 / kPeriod);
  const long cycleEvery = std::max(1L, frames / kCycles);

  double now = 0;
  player::DS_Player player(player::DS_Player::Headless([&now] { return now; }, w, h));
  std::string error;
  if (!player.Create(0) || !player.Load(scene, &error)) {
    std::fprintf(stderr, "cannot play %s: %s\n",
                 scene.empty() ? "the built-in scene" : scene.c_str(), error.c_str());
    return 1;
  }
  player.Start();
  dxut::Framework& framework = player.Framework();
  const auto started = std::chrono::steady_clock::now();
  long rendered = 0, hides = 0, resets = 0, firstMinute = 0;
  std::printf("%12s %10s %9s %6s %6s %10s\n", "simulated", "frames", "rendered", "hides", "resets",
              "rss_kib");
  auto report = [&](long k) {
    const long rss = ResidentKiB();
    std::printf("%10.2f h %10ld %9ld %6ld %6ld %10ld\n", double(k) * kPeriod / 3600, k, rendered,
                hides, resets, rss);
    std::fflush(stdout);
    return rss;
  };

  for (long k = 1; k <= frames; ++k) {
    now = double(k) * kPeriod;
    // The first minute is drawn whole; after it every frame moves, one in renderEvery is drawn.
    const bool render = k <= kFramesPerMinute || k % renderEvery == 0;
    if (!render) framework.Pause(false, true);
    player.RenderFrame();
    if (!render) framework.Pause(false, false);
    rendered += render;

    if (k > kFramesPerMinute && k % cycleEvery == 0) {
      // Hidden for a few frames (time and drawing stop), then shown again.
      player.Pause(true);
      for (int i = 0; i < 3; ++i) player.RenderFrame();
      player.Pause(false);
      ++hides;
      // The device is lost at the next present and reset at the step after.
      player.Device()->SimulateDeviceLoss(0);
      player.RenderFrame();
      player.RenderFrame();
      ++resets;
      rendered += 2;
    }
    if (k == kFramesPerMinute) firstMinute = report(k);
    if (k % std::max(1L, frames / 12) == 0 && k != frames) report(k);
  }
  const long last = report(frames);
  const double seconds =
      std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
  std::printf("growth after the first simulated minute: %+ld KiB (%.0f s of wall time)\n",
              last - firstMinute, seconds);
  return 0;
}
