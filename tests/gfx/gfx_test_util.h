#pragma once
// Helpers of the device image tests: pre-transformed quads over the shared headless device, set
// to the scene's 2D drawing defaults, and files of the source tree.
#include <array>
#include <cmath>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "../common/device_test.h"

namespace test {

// Bytes of a file of the source tree, for instance "assets/modules/..." (empty when unreadable).
inline std::vector<uint8_t> ReadSourceFile(const std::string& path) {
  std::ifstream in(std::string(SP_SOURCE_DIR) + "/" + path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), {}};
}

struct TPCT {
  float x, y, z, rhw;
  gfx::Color c;
  float u, v;
};
struct TPC {
  float x, y, z, rhw;
  gfx::Color c;
};

// Pre-transformed textured rectangle as a two-triangle strip (left-bottom, left-top,
// right-bottom, right-top).
inline void DrawRect(gfx::Device& d, float x0, float y0, float x1, float y1, gfx::Color c,
                     float u0 = 0, float v0 = 0, float u1 = 1, float v1 = 1) {
  TPCT q[4] = {{x0, y1, 0, 1, c, u0, v1},
               {x0, y0, 0, 1, c, u0, v0},
               {x1, y1, 0, 1, c, u1, v1},
               {x1, y0, 0, 1, c, u1, v0}};
  d.SetFVF(gfx::fvf::kXYZRHW | gfx::fvf::kDiffuse | gfx::fvf::kTex1);
  d.DrawPrimitiveUP(gfx::PrimitiveType::TriangleStrip, 2, q, sizeof(TPCT));
}

// A kW x kH back buffer with the 2D drawing defaults of the scene: no lighting, no depth, no
// culling.
class Device2DTest : public DeviceTest {
 protected:
  static constexpr uint32_t kW = 64, kH = 48;
  void SetUp() override {
    DeviceTest::SetUp();
    device_->Reset({kW, kH});
    d().SetRenderState(gfx::RenderState::Lighting, 0);
    d().SetRenderState(gfx::RenderState::ZEnable, 0);
    d().SetRenderState(gfx::RenderState::CullMode, uint32_t(gfx::Cull::None));
    Clear();
  }
};

}  // namespace test
