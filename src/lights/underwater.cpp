#include "lights/underwater.h"

#include <cmath>
#include <numbers>

#include "document/doc_res_manager.h"
#include "render/render_context.h"

FakeUndervater::FakeUndervater() { underwaterSpeed.SetScale(0.02f, 0.0f); }

void FakeUndervater::Serialize(doc::Archive& ar, uint32_t) {
  doc::Field(ar, "underwaterSpeed", underwaterSpeed, ReadStore::Notify);
  SerializeLightLevel(ar);
}

// The underwater light while playing: the picture and every object are captured stretched over
// the whole target, then one quad seen by a fixed perspective camera shows the capture with its
// look-up shifted by a scrolling wave map through the bump-environment stage.
namespace {

using gfx::RenderState;
using gfx::StageState;

constexpr int kRippleSide = 512;
// Half the side of the final quad: at 100 units the camera's field of 1 radian shows about
// +-54.6, so the quad just covers the viewport.
constexpr float kHalfSide = 54.7f;
// The wave map's offsets (about +-0.5 once normalised) shift the look-up by this share.
constexpr float kWaveScale = 0.01f;
// The waves scroll by this share of the light's clock.
constexpr float kScrollRate = 0.25f;

void SetSamplers(gfx::Device& d, int sampler, gfx::TexAddress address) {
  d.SetSamplerState(sampler, gfx::SamplerState::MinFilter, uint32_t(gfx::TexFilter::Linear));
  d.SetSamplerState(sampler, gfx::SamplerState::MagFilter, uint32_t(gfx::TexFilter::Linear));
  d.SetSamplerState(sampler, gfx::SamplerState::AddressU, uint32_t(address));
  d.SetSamplerState(sampler, gfx::SamplerState::AddressV, uint32_t(address));
}

void SetAddress(gfx::Device& d, gfx::TexAddress address) {
  d.SetSamplerState(0, gfx::SamplerState::AddressU, uint32_t(address));
  d.SetSamplerState(0, gfx::SamplerState::AddressV, uint32_t(address));
}

}  // namespace

void FakeUndervater::RippleTexel(int row, int column, int8_t* u, int8_t* v) {
  const double h =
      2.0 * std::numbers::pi * (double(row) / kRippleSide + double(column) / kRippleSide - 1.0);
  *u = int8_t(std::trunc(64.0 * std::cos(h)));
  *v = int8_t(std::trunc(64.0 * std::sin(h)));
}

void FakeUndervater::OnCreateDevice(const DS_RenderContext& context) {
  DS_2D_Light::OnCreateDevice(context);
  // The capture always holds the picture over the whole screen; the user's setting only decides
  // how much of the screen the final quad covers.
  stretch = true;
  DS_2D_Light::Resize(screenWidth, screenHeight);

  gfx::Image waves{gfx::Format::V8U8,
                   kRippleSide,
                   kRippleSide,
                   {std::vector<uint8_t>(size_t(kRippleSide) * kRippleSide * 2)}};
  uint8_t* texel = waves.levels[0].data();
  for (int i = 0; i < kRippleSide; ++i)
    for (int j = 0; j < kRippleSide; ++j, texel += 2)
      RippleTexel(i, j, reinterpret_cast<int8_t*>(texel), reinterpret_cast<int8_t*>(texel + 1));
  rippleMap = context.device.CreateTextureFromImage(waves);
  // Without waves there is nothing to draw the capture with.
  if (!rippleMap) return;

  underwaterQuad.CreateVertices(context.device, 4);
  underwaterQuad.primitiveCount = 2;
  if (UnderwaterVertex* v = underwaterQuad.Lock()) {
    // Inset, so the capture's edges never show.
    const float corners[4][4] = {{-kHalfSide, -kHalfSide, 0.01f, 0.99f},
                                 {-kHalfSide, kHalfSide, 0.01f, 0.01f},
                                 {kHalfSide, -kHalfSide, 0.99f, 0.99f},
                                 {kHalfSide, kHalfSide, 0.99f, 0.01f}};
    for (int k = 0; k < 4; ++k)
      v[k] = {corners[k][0], corners[k][1], 0, 0, 1, 0, 0, 0, corners[k][2], corners[k][3]};
    underwaterQuad.Unlock();
  }
  Update(underwaterSpeed.lastTime);
  Resize(screenWidth, screenHeight);
}

void FakeUndervater::SetCamera(gfx::Device& d) const {
  d.SetTransform(gfx::TransformType::World, math::Identity());
  d.SetTransform(gfx::TransformType::View, math::LookAtLH({0, 0, -100}, {0, 0, 0}, {0, 1, 0}));
  d.SetTransform(gfx::TransformType::Projection, math::PerspectiveFovLH(1.0f, 1.0f, 1.0f, 3000.0f));
}

void FakeUndervater::Resize(int width, int height) {
  DS_2D_Light::Resize(width, height);
  if (width <= 0 || height <= 0) return;
  float left = 0, top = 0, right = float(width), bottom = float(height);
  if (!underwaterStretch) {
    PlacementQuad fitted;
    FitQuadToImage(fitted, pictureQuad.image, float(width), float(height));
    left = fitted[0];
    top = fitted[6];
    right = fitted[15];
    bottom = fitted[11];
  }
  coversScreen_ = left <= 0 && top <= 0 && right >= float(width) && bottom >= float(height);
  // Screen y runs down, the camera's up: the top edge lands low in the camera's plane, and with
  // the scene coordinates running the other way the capture shows upright.
  auto mapX = [&](float x) { return x * 2 * kHalfSide / float(width) - kHalfSide; };
  auto mapY = [&](float y) { return y * 2 * kHalfSide / float(height) - kHalfSide; };
  if (UnderwaterVertex* v = underwaterQuad.Lock()) {
    const float corners[4][2] = {{left, top}, {left, bottom}, {right, top}, {right, bottom}};
    for (int k = 0; k < 4; ++k) {
      v[k].x = mapX(corners[k][0]);
      v[k].y = mapY(corners[k][1]);
    }
    underwaterQuad.Unlock();
  }
  if (gfx::Device* d = Device()) SetCamera(*d);
}

void FakeUndervater::SetStretch(bool flag) {
  underwaterStretch = flag;
  Resize(screenWidth, screenHeight);
}

void FakeUndervater::Update(float time) {
  underwaterSpeed.Advance(time);
  const float c = underwaterSpeed.elapsed * kScrollRate;
  UnderwaterVertex* v = underwaterQuad.Lock();
  if (!v) return;
  // Twice over the quad's height, the two diagonals running opposite ways.
  const float wave[4][2] = {{0, c + 2}, {0, c}, {1, c}, {1, c + 2}};
  for (int k = 0; k < 4; ++k) {
    v[k].waveU = wave[k][0];
    v[k].waveV = wave[k][1];
  }
  underwaterQuad.Unlock();
}

void FakeUndervater::OnResetDevice() {
  gfx::Device* d = Device();
  if (!d) return;
  d->SetRenderState(RenderState::SrcBlend, uint32_t(gfx::Blend::SrcAlpha));
  d->SetRenderState(RenderState::DestBlend, uint32_t(gfx::Blend::InvSrcAlpha));
  d->SetRenderState(RenderState::Lighting, 0);
  d->SetRenderState(RenderState::CullMode, uint32_t(gfx::Cull::None));
  SetCamera(*d);
  d->SetRenderState(RenderState::ZEnable, 0);
  d->SetTextureStageState(1, StageState::TexCoordIndex, 1);
  const float matrix[4] = {kWaveScale, 0, 0, kWaveScale};
  const StageState slots[4] = {StageState::BumpEnvMat00, StageState::BumpEnvMat01,
                               StageState::BumpEnvMat10, StageState::BumpEnvMat11};
  for (int i = 0; i < 4; ++i) d->SetTextureStageState(0, slots[i], gfx::FloatBits(matrix[i]));
  SetSamplers(*d, 0, gfx::TexAddress::Wrap);
  SetSamplers(*d, 1, gfx::TexAddress::Wrap);
  d->SetTextureStageState(1, StageState::TextureTransformFlags, gfx::ttff::kDisable);
  // The loss reached the document's effects through the base; they get their reset too.
  context_->resources.OnResetDevice();
  const gfx::SurfaceDesc bb = GetBackBufferDesc(*d);
  capture.Create(*d, int32_t(bb.width), int32_t(bb.height));
}

void FakeUndervater::UsePictureStages(gfx::Device& d) const {
  d.SetTextureStageState(0, StageState::ColorOp, uint32_t(gfx::TextureOp::SelectArg1));
  d.SetTextureStageState(0, StageState::ColorArg1, gfx::ta::kTexture);
  d.SetTextureStageState(1, StageState::ColorOp, uint32_t(gfx::TextureOp::Disable));
}

void FakeUndervater::DrawBackground() {
  if (gfx::Device* d = Device()) UsePictureStages(*d);
  DS_2D_Light::DrawBackground();
}

void FakeUndervater::DrawFinal() {
  gfx::Device* d = Device();
  if (!d) return;
  // Where the quad covers the whole screen, clearing it first would only cost time.
  const gfx::TexturePtr scene = EndSceneCapture(!coversScreen_);
  // Without a capture everything was drawn straight to the screen: it stays as it is.
  if (!scene || !underwaterQuad.vertexBuffer) return;
  SetCamera(*d);
  d->SetVertexShader(nullptr);
  d->SetPixelShader(nullptr);
  d->SetRenderState(RenderState::AlphaBlendEnable, 0);
  d->SetTexture(0, rippleMap);
  d->SetTextureStageState(0, StageState::TexCoordIndex, 0);
  d->SetTextureStageState(0, StageState::ColorOp, uint32_t(gfx::TextureOp::BumpEnvMap));
  d->SetTextureStageState(0, StageState::ColorArg1, gfx::ta::kTexture);
  d->SetTextureStageState(0, StageState::ColorArg2, gfx::ta::kCurrent);
  d->SetTexture(1, scene);
  d->SetTextureStageState(1, StageState::TexCoordIndex, 1);
  d->SetTextureStageState(1, StageState::ColorOp, uint32_t(gfx::TextureOp::SelectArg1));
  d->SetTextureStageState(1, StageState::ColorArg1, gfx::ta::kTexture);
  underwaterQuad.Draw(*d);
  // The capture target is drawn into next frame; it must not stay bound as a texture.
  d->SetTexture(1, nullptr);
}

void FakeUndervater::DrawSpriteArray(const DS_SpriteArray& array) {
  gfx::Device* d = Device();
  if (!d) return;
  SetAddress(*d, gfx::TexAddress::Mirror);
  DS_2D_Light::DrawSpriteArray(array);
  SetAddress(*d, gfx::TexAddress::Wrap);
}

void FakeUndervater::DrawColourQuad(const DS_SimpleMesh<DX_V::TPC>& mesh) {
  if (gfx::Device* d = Device()) UsePictureStages(*d);
  DS_2D_Light::DrawColourQuad(mesh);
}

void FakeUndervater::DrawTexturedQuad(const DS_TexturedQuad& mesh) {
  if (gfx::Device* d = Device()) UsePictureStages(*d);
  DS_2D_Light::DrawTexturedQuad(mesh);
}
