// CPU time per frame of a whole scene played headless, and the same for one full-screen textured
// quad measured in the same run, so the scene's cost reads as a ratio that does not depend on
// the machine. Then the same scene at 64 x 36, where filling pixels costs next to nothing: the
// processor time of moving the scene and of submitting its draws, per frame.
//   scene_frame_cost [SCENE] [FRAMES] [--size WxH] [--quality full|balanced|light]
// (no SCENE or an empty one: the built-in scene; 1920 x 1080 at full quality by default)
#include <time.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "player/player.h"

namespace {

struct Options {
  std::string scene;
  long frames = 300;
  uint32_t width = 1920, height = 1080;
  player::RenderQuality quality = player::RenderQuality::kFull;
};

bool Parse(int argc, char** argv, Options* o) {
  std::vector<std::string> positional;
  for (int i = 1; i < argc; ++i) {
    const std::string a = argv[i];
    if (a == "--size" && i + 1 < argc) {
      if (std::sscanf(argv[++i], "%ux%u", &o->width, &o->height) != 2 || !o->width || !o->height)
        return false;
    } else if (a == "--quality" && i + 1 < argc) {
      const std::string q = argv[++i];
      if (q == "full") o->quality = player::RenderQuality::kFull;
      else if (q == "balanced") o->quality = player::RenderQuality::kBalanced;
      else if (q == "light") o->quality = player::RenderQuality::kLight;
      else return false;
    } else {
      positional.push_back(a);
    }
  }
  if (positional.size() > 2) return false;
  if (!positional.empty()) o->scene = positional[0];
  if (positional.size() > 1) o->frames = std::atol(positional[1].c_str());
  return o->frames > 0;
}

double CpuSeconds() {
  timespec ts{};
  clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &ts);
  return ts.tv_sec + ts.tv_nsec * 1e-9;
}

struct QuadVertex {
  float x, y, z, rhw;
  gfx::Color c;
  float u, v;
};

double QuadFrameCost(uint32_t w, uint32_t h, long frames) {
  auto device = gfx::Device::CreateHeadless(w, h);
  if (!device) return -1;
  gfx::Image img{gfx::Format::A8R8G8B8, 1024, 1024, {std::vector<uint8_t>(1024 * 1024 * 4, 0x80)}};
  device->SetTexture(0, device->CreateTextureFromImage(img));
  device->SetRenderState(gfx::RenderState::Lighting, 0);
  device->SetRenderState(gfx::RenderState::ZEnable, 0);
  device->SetFVF(gfx::fvf::kXYZRHW | gfx::fvf::kDiffuse | gfx::fvf::kTex1);
  const float l = -0.5f, t = -0.5f, r = float(w) - 0.5f, b = float(h) - 0.5f;
  const QuadVertex q[4] = {{l, b, 0, 1, 0xFFFFFFFF, 0, 1},
                           {l, t, 0, 1, 0xFFFFFFFF, 0, 0},
                           {r, b, 0, 1, 0xFFFFFFFF, 1, 1},
                           {r, t, 0, 1, 0xFFFFFFFF, 1, 0}};
  auto frame = [&] {
    device->Clear(gfx::clear::kTarget, 0xFF000000, 1, 0);
    device->DrawPrimitiveUP(gfx::PrimitiveType::TriangleStrip, 2, q, sizeof(QuadVertex));
    device->Present();
    device->WaitIdle();
  };
  for (int i = 0; i < 10; ++i) frame();
  const double start = CpuSeconds();
  for (long i = 0; i < frames; ++i) frame();
  return (CpuSeconds() - start) / frames;
}

// The scene's frames on a synthetic clock at the default pacing: the process's CPU per frame,
// and this thread's per frame for moving and for drawing.
struct SceneCost {
  double frame = -1, move = 0, draw = 0;
};

SceneCost SceneFrameCost(const Options& o, uint32_t w, uint32_t h, long frames) {
  double now = 0;
  player::DS_Player player(player::DS_Player::Headless([&now] { return now; }, w, h));
  std::string error;
  if (!player.Create(0) || !player.Load(o.scene, &error)) {
    std::fprintf(stderr, "cannot play the scene: %s\n", error.c_str());
    return {};
  }
  player.Start();
  player.SetStretch(true);
  player.SetRenderQuality(o.quality);
  SceneCost cost;
  auto frame = [&] {
    now += 0.030;
    player.RenderFrame();
    cost.move += player.LastFrameCost().moveCpu;
    cost.draw += player.LastFrameCost().drawCpu;
    player.Device()->WaitIdle();
  };
  for (int i = 0; i < 30; ++i) frame();
  cost.move = cost.draw = 0;
  const double start = CpuSeconds();
  for (long i = 0; i < frames; ++i) frame();
  cost.frame = (CpuSeconds() - start) / frames;
  cost.move /= frames;
  cost.draw /= frames;
  return cost;
}

}  // namespace

int main(int argc, char** argv) {
  Options o;
  if (!Parse(argc, argv, &o)) {
    std::fprintf(stderr,
                 "usage: scene_frame_cost [SCENE] [FRAMES] [--size WxH] "
                 "[--quality full|balanced|light]\n");
    return 2;
  }
  const char* quality[] = {"full", "balanced", "light"};
  const double quad = QuadFrameCost(o.width, o.height, o.frames);
  const SceneCost scene = SceneFrameCost(o, o.width, o.height, o.frames);
  // Small frames are quick: more of them for a steady figure, at full quality.
  Options full = o;
  full.quality = player::RenderQuality::kFull;
  const SceneCost small = SceneFrameCost(full, 64, 36, 4 * o.frames);
  if (quad <= 0 || scene.frame <= 0 || small.frame <= 0) return 1;
  std::printf("%ux%u, %s quality\n", o.width, o.height, quality[uint32_t(o.quality)]);
  std::printf("full-screen textured quad: %8.3f ms CPU per frame\n", quad * 1e3);
  std::printf("%-26s %8.3f ms CPU per frame\n", o.scene.empty() ? "built-in scene:" : "scene:",
              scene.frame * 1e3);
  std::printf("ratio scene / quad:        %8.2f\n", scene.frame / quad);
  std::printf("at 64x36, per frame:       update %.3f ms, draw submission %.3f ms CPU\n",
              small.move * 1e3, small.draw * 1e3);
  return 0;
}
