#pragma once
// Shared helpers of the device image tests: one headless device per test program, textures made
// from functions, pre-transformed quads, pixel read-back and files of the source tree.
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstring>
#include <fstream>
#include <functional>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "platform/gfx/device.h"

namespace test {

// Bytes of a file of the source tree, for instance "assets/modules/..." (empty when unreadable).
inline std::vector<uint8_t> ReadSourceFile(const std::string& path) {
  std::ifstream in(std::string(SP_SOURCE_DIR) + "/" + path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), {}};
}

struct Rgba {
  int r = 0, g = 0, b = 0, a = 0;
};

inline Rgba Unpack(gfx::Color c) {
  return {int((c >> 16) & 0xFF), int((c >> 8) & 0xFF), int(c & 0xFF), int(c >> 24)};
}

inline gfx::Color Pack(int r, int g, int b, int a) {
  return gfx::Color(uint32_t(a) << 24 | uint32_t(r) << 16 | uint32_t(g) << 8 | uint32_t(b));
}

// Pixel (x, y) of an A8R8G8B8 image, top row first.
inline Rgba PixelAt(const gfx::Image& img, uint32_t x, uint32_t y) {
  const uint8_t* p = &img.levels[0][(size_t(y) * img.width + x) * 4];
  return {p[2], p[1], p[0], p[3]};
}

inline ::testing::AssertionResult Near(const Rgba& got, const Rgba& want, int tol,
                                       bool checkAlpha = true) {
  if (std::abs(got.r - want.r) <= tol && std::abs(got.g - want.g) <= tol &&
      std::abs(got.b - want.b) <= tol && (!checkAlpha || std::abs(got.a - want.a) <= tol))
    return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure()
         << "got (" << got.r << "," << got.g << "," << got.b << "," << got.a << ") want ("
         << want.r << "," << want.g << "," << want.b << "," << want.a << ")";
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

// A8R8G8B8 texture whose texels come from a function returning 0xAARRGGBB.
inline gfx::TexturePtr MakeTexture(gfx::Device& d, uint32_t w, uint32_t h,
                                   const std::function<gfx::Color(int, int)>& texel) {
  gfx::Image img{gfx::Format::A8R8G8B8, w, h, {std::vector<uint8_t>(size_t(w) * h * 4)}};
  for (uint32_t y = 0; y < h; ++y)
    for (uint32_t x = 0; x < w; ++x) {
      gfx::Color c = texel(int(x), int(y));
      std::memcpy(&img.levels[0][(size_t(y) * w + x) * 4], &c, 4);
    }
  return d.CreateTextureFromImage(img);
}

// The device shared by all image tests of this program, reset to default states before each.
class DeviceTest : public ::testing::Test {
 protected:
  static constexpr uint32_t kW = 64, kH = 48;
  static void SetUpTestSuite() {
    if (!device_) device_ = gfx::Device::CreateHeadless(kW, kH);
  }
  void SetUp() override {
    ASSERT_NE(device_, nullptr) << "no headless GL device";
    device_->Reset({kW, kH});
    // The 2D drawing defaults of the scene: no lighting, no depth, no culling.
    d().SetRenderState(gfx::RenderState::Lighting, 0);
    d().SetRenderState(gfx::RenderState::ZEnable, 0);
    d().SetRenderState(gfx::RenderState::CullMode, uint32_t(gfx::Cull::None));
    d().Clear(gfx::clear::kTarget | gfx::clear::kZBuffer, 0xFF000000, 1.0f, 0);
  }
  gfx::Device& d() { return *device_; }
  static inline std::shared_ptr<gfx::Device> device_;
};

}  // namespace test
