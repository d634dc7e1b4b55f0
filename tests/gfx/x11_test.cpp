// The same drawing code presented into a real X11 window (Xvfb in the test run), read back with
// a screenshot of the window.
#include <algorithm>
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
    const TexturePtr tex = test::MakeTexture(*device, 32, 32, texel);
    // Pixels of the window that differ from the back buffer (read at half resolution when the
    // back buffer is half the window's size) by more than `tolerance` in a channel.
    auto wrongPixels = [&](int tolerance) {
      const Image expected = device->ReadBackBuffer();
      const uint32_t scale = w / expected.width;
      std::vector<uint8_t> shot = window->Screenshot();
      if (shot.size() != size_t(w) * h * 4) return -1;
      if (const char* out = std::getenv("SP_SCREENSHOT"))
        test::WritePng(out, int(w), int(h), shot.data());
      int wrong = 0;
      for (uint32_t y = 0; y < h; ++y)
        for (uint32_t x = 0; x < w; ++x) {
          const uint8_t* p = &shot[(size_t(y) * w + x) * 4];
          if (!test::Near({p[0], p[1], p[2], 255},
                          test::PixelAt(expected, x / scale, y / scale), tolerance, false))
            ++wrong;
        }
      // Upright on screen: the red corner top-left, the yellow band low.
      EXPECT_TRUE(test::Near({shot[0], shot[1], shot[2], 255}, {255, 0, 0, 255}, 0, false));
      EXPECT_GT(shot[(size_t(h * 0.8f) * w + w / 2) * 4 + 1], 150);
      return wrong;
    };
    DrawScene(*device, w, h, tex);
    const Image firstFrame = device->ReadBackBuffer();
    // Leaves in GL what the next frame's first draws rely on without setting it again: the
    // texture on stage 0 and blending (a draw wholly off the target).
    device->SetTexture(0, tex);
    device->SetRenderState(RenderState::AlphaBlendEnable, 1);
    test::DrawRect(*device, -8, -8, -4, -4, 0xFFFFFFFF);
    ASSERT_EQ(device->Present(), Result::Ok);
    EXPECT_EQ(wrongPixels(0), 0) << "first frame";
    // The same picture again, drawn with the states the showing found and left (no clear: the
    // first draw covers the target).
    test::DrawRect(*device, -0.5f, -0.5f, w - 0.5f, h - 0.5f, 0xFFFFFFFF);
    device->SetTexture(0, nullptr);
    test::DrawRect(*device, w * 0.25f, h * 0.75f, w * 0.75f, h * 0.9f, 0x80FFFF00);
    device->SetRenderState(RenderState::AlphaBlendEnable, 0);
    const Image secondFrame = device->ReadBackBuffer();
    EXPECT_TRUE(secondFrame.levels == firstFrame.levels) << "the showing disturbed the next frame";
    ASSERT_EQ(device->Present(), Result::Ok);
    EXPECT_EQ(wrongPixels(0), 0) << "second frame";
    // A back buffer of half the size fills the window, filtered: only along edges in the
    // picture does the window differ from the nearest back-buffer pixel by much.
    PresentParameters half = device->GetPresentParameters();
    half.backBufferWidth = w / 2;
    half.backBufferHeight = h / 2;
    ASSERT_EQ(device->Reset(half), Result::Ok);
    DrawScene(*device, w / 2, h / 2, tex);
    ASSERT_EQ(device->Present(), Result::Ok);
    const int wrong = wrongPixels(40);
    EXPECT_GE(wrong, 0);
    EXPECT_LT(wrong, int(w * h / 20)) << "half-size back buffer";
    // The CPU way (read back, scaled by our own code, put through X) shows in the window what
    // GL's own scaling draws there: over the whole window, and into two monitors' rectangles
    // side by side, each taking the whole frame at its own size.
    for (const bool twoMonitors : {false, true}) {
      SCOPED_TRACE(twoMonitors ? "two monitors" : "the whole window");
      PresentParameters p = device->GetPresentParameters();
      p.outputs.clear();
      if (twoMonitors) p.outputs = {{0, 0, w / 2, h}, {int32_t(w / 2), 0, w / 2, h}};
      p.windowHeight = h;
      ASSERT_EQ(device->Reset(p), Result::Ok);
      DrawScene(*device, w / 2, h / 2, tex);
      std::vector<uint8_t> shots[2];
      for (const bool cpu : {false, true}) {
        device->PresentOnCpu(cpu);
        ASSERT_EQ(device->Present(), Result::Ok);
        shots[cpu] = window->Screenshot();
        ASSERT_EQ(shots[cpu].size(), size_t(w) * h * 4);
      }
      int worst = 0;
      for (size_t i = 0; i < shots[0].size(); ++i)
        worst = std::max(worst, std::abs(int(shots[0][i]) - int(shots[1][i])));
      EXPECT_LE(worst, 1);
    }
    device.reset();
  }
}
