// CPU time per frame of a whole scene played headless, and the same for one full-screen textured
// quad measured in the same run, so the scene's cost reads as a ratio that does not depend on
// the machine. Then the same scene at 64 x 36, where filling pixels costs next to nothing: the
// processor time of moving the scene and of submitting its draws, per frame.
//   scene_frame_cost [SCENE] [FRAMES] [--size WxH] [--quality full|balanced|light]
// (no SCENE or an empty one: the built-in scene; 1920 x 1080 at full quality by default)
#include <time.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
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

// One full-screen textured quad per frame on a device of its own.
class QuadFrames {
 public:
  QuadFrames(uint32_t w, uint32_t h) : device_(gfx::Device::CreateHeadless(w, h)) {
    if (!device_) return;
    gfx::Image img{gfx::Format::A8R8G8B8, 1024, 1024,
                   {std::vector<uint8_t>(1024 * 1024 * 4, 0x80)}};
    device_->SetTexture(0, device_->CreateTextureFromImage(img));
    device_->SetRenderState(gfx::RenderState::Lighting, 0);
    device_->SetRenderState(gfx::RenderState::ZEnable, 0);
    const float l = -0.5f, t = -0.5f, r = float(w) - 0.5f, b = float(h) - 0.5f;
    quad_[0] = {l, b, 0, 1, 0xFFFFFFFF, 0, 1};
    quad_[1] = {l, t, 0, 1, 0xFFFFFFFF, 0, 0};
    quad_[2] = {r, b, 0, 1, 0xFFFFFFFF, 1, 1};
    quad_[3] = {r, t, 0, 1, 0xFFFFFFFF, 1, 0};
    Run(10);
  }
  bool Ok() const { return device_ != nullptr; }
  // The process's CPU seconds for `frames` frames.
  double Run(long frames) {
    const double start = CpuSeconds();
    for (long i = 0; i < frames; ++i) {
      device_->SetFVF(gfx::fvf::kXYZRHW | gfx::fvf::kDiffuse | gfx::fvf::kTex1);
      device_->Clear(gfx::clear::kTarget, 0xFF000000, 1, 0);
      device_->DrawPrimitiveUP(gfx::PrimitiveType::TriangleStrip, 2, quad_, sizeof(QuadVertex));
      device_->Present();
      device_->WaitIdle();
    }
    return CpuSeconds() - start;
  }

 private:
  std::shared_ptr<gfx::Device> device_;
  QuadVertex quad_[4] = {};
};

// The process's CPU per frame, and this thread's per frame for moving and for drawing.
struct SceneCost {
  double frame = -1, move = 0, draw = 0;
};

// The scene's frames on a synthetic clock at the default pacing.
class SceneFrames {
 public:
  SceneFrames(const Options& o, uint32_t w, uint32_t h)
      : player_(player::DS_Player::Headless([this] { return now_; }, w, h)) {
    std::string error;
    if (!player_.Create(0) || !player_.Load(o.scene, &error)) {
      std::fprintf(stderr, "cannot play the scene: %s\n", error.c_str());
      return;
    }
    player_.Start();
    player_.SetStretch(true);
    player_.SetRenderQuality(o.quality);
    ok_ = true;
    Run(30);
  }
  bool Ok() const { return ok_; }
  // The process's CPU seconds for `frames` frames; this thread's time moving and drawing is
  // added to `cost`.
  double Run(long frames, SceneCost* cost = nullptr) {
    const double start = CpuSeconds();
    for (long i = 0; i < frames; ++i) {
      now_ += 0.030;
      player_.RenderFrame();
      if (cost) {
        cost->move += player_.LastFrameCost().moveCpu;
        cost->draw += player_.LastFrameCost().drawCpu;
      }
      player_.Device()->WaitIdle();
    }
    return CpuSeconds() - start;
  }

 private:
  double now_ = 0;
  player::DS_Player player_;
  bool ok_ = false;
};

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
  // The quad and the scene take turns in rounds, so a machine whose speed drifts (other work,
  // a virtual machine's neighbours) slows both alike; the ratio is the median of the rounds'.
  constexpr long kRounds = 9;
  const long perRound = std::max(1L, o.frames / kRounds);
  double quadTotal = 0, sceneTotal = 0;
  std::vector<double> ratios;
  {
    QuadFrames quadFrames(o.width, o.height);
    SceneFrames sceneFrames(o, o.width, o.height);
    if (!quadFrames.Ok() || !sceneFrames.Ok()) return 1;
    for (long r = 0; r < kRounds; ++r) {
      const double q = quadFrames.Run(perRound), s = sceneFrames.Run(perRound);
      quadTotal += q;
      sceneTotal += s;
      if (q > 0) ratios.push_back(s / q);
    }
  }
  if (ratios.empty()) return 1;
  std::sort(ratios.begin(), ratios.end());
  const double quad = quadTotal / double(kRounds * perRound);
  SceneCost scene;
  scene.frame = sceneTotal / double(kRounds * perRound);
  // Small frames are quick: more of them for a steady figure, at full quality.
  Options full = o;
  full.quality = player::RenderQuality::kFull;
  SceneCost small;
  {
    SceneFrames smallFrames(full, 64, 36);
    if (!smallFrames.Ok()) return 1;
    const long n = 4 * o.frames;
    small.frame = smallFrames.Run(n, &small) / double(n);
    small.move /= double(n);
    small.draw /= double(n);
  }
  if (quad <= 0 || scene.frame <= 0 || small.frame <= 0) return 1;
  std::printf("%ux%u, %s quality\n", o.width, o.height, quality[uint32_t(o.quality)]);
  std::printf("full-screen textured quad: %8.3f ms CPU per frame\n", quad * 1e3);
  std::printf("%-26s %8.3f ms CPU per frame\n", o.scene.empty() ? "built-in scene:" : "scene:",
              scene.frame * 1e3);
  std::printf("ratio scene / quad:        %8.2f  (median of %zu rounds; %.2f to %.2f)\n",
              ratios[ratios.size() / 2], ratios.size(), ratios.front(), ratios.back());
  std::printf("at 64x36, per frame:       update %.3f ms, draw submission %.3f ms CPU\n",
              small.move * 1e3, small.draw * 1e3);
  return 0;
}
