// CPU time per frame of a whole scene played headless at 1920 x 1080, and the same for one
// full-screen textured quad measured in the same run, so the scene's cost reads as a ratio that
// does not depend on the machine.
//   scene_frame_cost [SCENE] [FRAMES]     (no SCENE: the built-in one)
#include <time.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "player/player.h"

namespace {

constexpr uint32_t kW = 1920, kH = 1080;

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

double QuadFrameCost(long frames) {
  auto device = gfx::Device::CreateHeadless(kW, kH);
  if (!device) return -1;
  gfx::Image img{gfx::Format::A8R8G8B8, 1024, 1024, {std::vector<uint8_t>(1024 * 1024 * 4, 0x80)}};
  device->SetTexture(0, device->CreateTextureFromImage(img));
  device->SetRenderState(gfx::RenderState::Lighting, 0);
  device->SetRenderState(gfx::RenderState::ZEnable, 0);
  device->SetFVF(gfx::fvf::kXYZRHW | gfx::fvf::kDiffuse | gfx::fvf::kTex1);
  const float l = -0.5f, t = -0.5f, r = kW - 0.5f, b = kH - 0.5f;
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

double SceneFrameCost(const std::string& scene, long frames) {
  double now = 0;
  player::DS_Player player(player::DS_Player::Headless([&now] { return now; }, kW, kH));
  std::string error;
  if (!player.Create(0) || !player.Load(scene, &error)) {
    std::fprintf(stderr, "cannot play the scene: %s\n", error.c_str());
    return -1;
  }
  player.Start();
  player.SetStretch(true);
  auto frame = [&] {
    now += 0.030;
    player.RenderFrame();
    player.Device()->WaitIdle();
  };
  for (int i = 0; i < 30; ++i) frame();
  const double start = CpuSeconds();
  for (long i = 0; i < frames; ++i) frame();
  return (CpuSeconds() - start) / frames;
}

}  // namespace

int main(int argc, char** argv) {
  const std::string scene = argc > 1 ? argv[1] : "";
  const long frames = argc > 2 ? std::atol(argv[2]) : 300;
  const double quad = QuadFrameCost(frames);
  const double cost = SceneFrameCost(scene, frames);
  if (quad <= 0 || cost <= 0) return 1;
  std::printf("full-screen textured quad: %8.3f ms CPU per frame\n", quad * 1e3);
  std::printf("%-26s %8.3f ms CPU per frame\n",
              scene.empty() ? "built-in scene:" : "scene:", cost * 1e3);
  std::printf("ratio scene / quad:        %8.2f\n", cost / quad);
  return 0;
}
