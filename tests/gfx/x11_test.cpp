// The same drawing code presented into a real X11 window (Xvfb in the test run), read back with
// a screenshot of the window.
#include <cstdlib>
#include <thread>

#include "gfx_test_util.h"
#include "test_images.h"
#include "x11_window.h"

using namespace gfx;

namespace {

// Draws a scene that exercises orientation: a texture with a distinct top-left corner,
// stretched over the target, and a blended coloured rectangle near the bottom.
void DrawScene(Device& d, uint32_t w, uint32_t h, const TexturePtr& tex) {
  d.SetRenderState(RenderState::Lighting, 0);
  d.SetRenderState(RenderState::CullMode, uint32_t(Cull::None));
  d.Clear(clear::kTarget | clear::kZBuffer, 0xFF000000, 1, 0);
  d.SetTexture(0, tex);
  d.SetTextureStageState(0, StageState::ColorOp, uint32_t(TextureOp::Modulate));
  d.SetTextureStageState(0, StageState::ColorArg1, ta::kTexture);
  d.SetTextureStageState(0, StageState::ColorArg2, ta::kDiffuse);
  test::DrawRect(d, -0.5f, -0.5f, w - 0.5f, h - 0.5f, 0xFFFFFFFF);
  d.SetTexture(0, nullptr);
  d.SetRenderState(RenderState::AlphaBlendEnable, 1);
  d.SetRenderState(RenderState::SrcBlend, uint32_t(Blend::SrcAlpha));
  d.SetRenderState(RenderState::DestBlend, uint32_t(Blend::InvSrcAlpha));
  test::DrawRect(d, w * 0.25f, h * 0.75f, w * 0.75f, h * 0.9f, 0x80FFFF00);
  d.SetRenderState(RenderState::AlphaBlendEnable, 0);
}

}  // namespace

// The same whether the GL driver was set up for the display ahead, on another thread (as the
// wallpaper's start does), or when the device is made.
TEST(X11Test, WindowShowsWhatTheBackBufferHolds) {
  const uint32_t w = 160, h = 120;
  for (const bool preparedAhead : {false, true}) {
    SCOPED_TRACE(preparedAhead ? "set up ahead on another thread" : "set up with the device");
    auto window = test::X11Window::Open(w, h);
    if (!window) GTEST_SKIP() << "no X display";
    if (preparedAhead) std::thread([&] { Device::PrepareForX11Window(window->Display()); }).join();
    auto device = Device::CreateForX11Window(window->Display(), window->Window(), w, h);
    ASSERT_NE(device, nullptr);
    auto texel = [](int x, int y) {
      return x < 8 && y < 8 ? 0xFFFF0000u : test::Pack(x * 8, y * 8, 128, 255);
    };
    DrawScene(*device, w, h, test::MakeTexture(*device, 32, 32, texel));
    ASSERT_EQ(device->Present(), Result::Ok);
    Image expected = device->ReadBackBuffer();
    std::vector<uint8_t> shot = window->Screenshot();
    ASSERT_EQ(shot.size(), size_t(w) * h * 4);
    if (const char* out = std::getenv("SP_SCREENSHOT"))
      test::WritePng(out, int(w), int(h), shot.data());
    int wrong = 0;
    for (uint32_t y = 0; y < h; ++y)
      for (uint32_t x = 0; x < w; ++x) {
        const uint8_t* p = &shot[(size_t(y) * w + x) * 4];
        if (!test::Near({p[0], p[1], p[2], 255}, test::PixelAt(expected, x, y), 0, false)) ++wrong;
      }
    EXPECT_EQ(wrong, 0);
    // Upright on screen: the red corner top-left, the yellow band low.
    EXPECT_TRUE(test::Near({shot[0], shot[1], shot[2], 255}, {255, 0, 0, 255}, 0, false));
    const uint8_t* band = &shot[(size_t(h * 0.8f) * w + w / 2) * 4];
    EXPECT_GT(band[1], 150);
    device.reset();
  }
}
