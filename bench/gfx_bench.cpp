// Frame cost of the headless device at 1920 x 1080: the reference frames later scene benchmarks
// are quoted against. Each iteration is one whole frame: clear, draws, and waiting for the
// device to finish them.
#include <benchmark/benchmark.h>

#include <vector>

#include "platform/gfx/device.h"

namespace {

constexpr uint32_t kW = 1920, kH = 1080;

// Matches the FVF set in Init: a pretransformed position with rhw, one diffuse colour and one
// texture coordinate pair. sizeof(Vertex) is the stride given to DrawPrimitiveUP.
struct Vertex {
  float x, y, z, rhw;
  gfx::Color c;
  float u, v;
};

struct Frame {
  std::shared_ptr<gfx::Device> device;
  gfx::TexturePtr texture;

  bool Init() {
    device = gfx::Device::CreateHeadless(kW, kH);
    if (!device) return false;
    // The texture is 1024 x 1024 texels of 4 bytes each. Every byte is i * 7 cut to 8 bits, so the
    // contents vary instead of being one flat value.
    gfx::Image img{gfx::Format::A8R8G8B8, 1024, 1024, {std::vector<uint8_t>(1024 * 1024 * 4)}};
    for (size_t i = 0; i < img.levels[0].size(); ++i) img.levels[0][i] = uint8_t(i * 7);
    texture = device->CreateTextureFromImage(img);
    gfx::Device& d = *device;
    d.SetRenderState(gfx::RenderState::Lighting, 0);
    d.SetRenderState(gfx::RenderState::ZEnable, 0);
    d.SetRenderState(gfx::RenderState::CullMode, uint32_t(gfx::Cull::None));
    d.SetSamplerState(0, gfx::SamplerState::MinFilter, uint32_t(gfx::TexFilter::Linear));
    d.SetSamplerState(0, gfx::SamplerState::MagFilter, uint32_t(gfx::TexFilter::Linear));
    d.SetTexture(0, texture);
    d.SetFVF(gfx::fvf::kXYZRHW | gfx::fvf::kDiffuse | gfx::fvf::kTex1);
    return true;
  }

  void Quad(gfx::Color c) {
    // The half-pixel offsets put the quad's edges on pixel boundaries, so it covers exactly the kW
    // x kH pixels.
    const float l = -0.5f, t = -0.5f, r = kW - 0.5f, b = kH - 0.5f;
    // Strip order is bottom-left, top-left, bottom-right, top-right. u and v run from 0 to 1, so
    // the whole texture spans the screen.
    Vertex q[4] = {{l, b, 0, 1, c, 0, 1}, {l, t, 0, 1, c, 0, 0}, {r, b, 0, 1, c, 1, 1}, {r, t, 0, 1, c, 1, 0}};
    device->DrawPrimitiveUP(gfx::PrimitiveType::TriangleStrip, 2, q, sizeof(Vertex));
  }
};

void BM_FullScreenTexturedQuad(benchmark::State& state) {
  Frame f;
  if (!f.Init()) {
    state.SkipWithError("no headless device");
    return;
  }
  for (auto _ : state) {
    f.device->Clear(gfx::clear::kTarget, 0xFF000000, 1, 0);
    f.Quad(0xFFFFFFFF);
    f.device->Present();
    // Waiting here keeps all of the frame's device work inside the timed iteration.
    f.device->WaitIdle();
  }
}
BENCHMARK(BM_FullScreenTexturedQuad)->Unit(benchmark::kMillisecond);

void BM_EightBlendedQuads(benchmark::State& state) {
  Frame f;
  if (!f.Init()) {
    state.SkipWithError("no headless device");
    return;
  }
  gfx::Device& d = *f.device;
  for (auto _ : state) {
    d.Clear(gfx::clear::kTarget, 0xFF000000, 1, 0);
    // Blending is switched off again every frame, because the previous iteration ended with it on.
    d.SetRenderState(gfx::RenderState::AlphaBlendEnable, 0);
    f.Quad(0xFFFFFFFF);
    d.SetRenderState(gfx::RenderState::AlphaBlendEnable, 1);
    d.SetRenderState(gfx::RenderState::SrcBlend, uint32_t(gfx::Blend::SrcAlpha));
    d.SetRenderState(gfx::RenderState::DestBlend, uint32_t(gfx::Blend::InvSrcAlpha));
    // Eight quads at alpha 0x40 are blended over the opaque one, so every pixel is filled nine
    // times per frame.
    for (int i = 0; i < 8; ++i) f.Quad(0x40FFFFFF);
    d.Present();
    d.WaitIdle();
  }
}
BENCHMARK(BM_EightBlendedQuads)->Unit(benchmark::kMillisecond);

}  // namespace
