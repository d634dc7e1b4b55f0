#include "lights/fake_lake.h"

#include <algorithm>
#include <cmath>

#include "document/doc_res_manager.h"
#include "render/colour.h"
#include "render/render_context.h"

FakeLake2D::FakeLake2D() {
  lakeSpeed.SetScale(0.02f, 0.0f);
  bumpTiling.SetScale(0.01f, 0.0f);
  lakeHeight.SetScale(-0.005f, 0.5f);
  bumpFade.SetScale(0.01f, 0.0f);
  tintOpacity.SetScale(0.008f, 0.0f);
  tintFade.SetScale(0.01f, 0.0f);
}

void FakeLake2D::Serialize(doc::Archive& ar, uint32_t version) {
  if (version >= 2) {
    // Notified so that the scaled values follow.
    doc::Field(ar, "bumpTiling", bumpTiling, ReadStore::Notify);
    doc::Field(ar, "lakeSpeed", lakeSpeed, ReadStore::Notify);
    doc::Field(ar, "lakeHeight", lakeHeight, ReadStore::Notify);
    doc::Field(ar, "bumpFade", bumpFade, ReadStore::Notify);
    doc::Field(ar, "tintOpacity", tintOpacity, ReadStore::Notify);
    doc::Field(ar, "tintFade", tintFade, ReadStore::Notify);
    doc::Field(ar, "bumpAmplitude", bumpAmplitude);
    doc::Field(ar, "bandHeight", bandHeight);
    doc::Field(ar, "reflectionSize", reflectionSize);
    LightColourField(ar, "tintColour", tintColour);
  }
  {
    // The document resources keep the brush images they read, so a bump map that came with the
    // document goes out with it again; the reference only has to name it.
    doc::GroupScope ref(ar, "bumpMapRef");
    doc::GuidField(ar, "guid", bumpMapRef.guid);
    ar.String("moduleName", bumpMapRef.moduleName);
    ar.Bool("flag", bumpMapRef.flag);
  }
  SerializeLightLevel(ar);
}

// The lake while playing: the picture above the horizon, below it the band above the horizon
// upside down, displaced per pixel by a bump map whose matrix turns with the lake's clock, and a
// tint over it that fades towards the horizon.
namespace {

using gfx::RenderState;
using gfx::StageState;

// The bump matrix scales the map's slopes to this share of the reflection.
constexpr float kBumpScale = 0.04f;
// Radians the bump matrix turns per unit of the lake's clock.
constexpr float kTurnRate = 0.5f * 9.0f;
// Bump coordinates start this far in, so the map's edge texels never show.
constexpr float kBumpInset = 0.01f;
// The reflection's side is 128 << size; larger sizes would only cost memory.
constexpr int kMaxReflectionSize = 4;

// An opacity as a colour byte can hold it.
float Opacity(float v) { return std::clamp(v, 0.0f, 1.0f); }

uint32_t WithOpacity(uint32_t argb, float opacity) {
  return WithAlpha(argb, TruncatedByte(Opacity(opacity) * 255.0f));
}

// Corner k of a rectangle in placement-quad order: left-bottom, left-top, right-bottom, right-top.
void SetQuadCorners(DS_SimpleMesh<DX_V::PC>& quad, float x0, float top, float x1, float bottom,
                    uint32_t bottomColour, uint32_t topColour) {
  DX_V::PC* v = quad.Lock();
  if (!v) return;
  v[0] = {x0, bottom, 0, bottomColour};
  v[1] = {x0, top, 0, topColour};
  v[2] = {x1, bottom, 0, bottomColour};
  v[3] = {x1, top, 0, topColour};
  quad.Unlock();
}

void SetStage(gfx::Device& d, int stage, gfx::TextureOp op, uint32_t arg1, uint32_t arg2) {
  d.SetTextureStageState(stage, StageState::ColorOp, uint32_t(op));
  d.SetTextureStageState(stage, StageState::ColorArg1, arg1);
  d.SetTextureStageState(stage, StageState::ColorArg2, arg2);
}

void SetLinearMirror(gfx::Device& d, int sampler) {
  d.SetSamplerState(sampler, gfx::SamplerState::MinFilter, uint32_t(gfx::TexFilter::Linear));
  d.SetSamplerState(sampler, gfx::SamplerState::MagFilter, uint32_t(gfx::TexFilter::Linear));
  d.SetSamplerState(sampler, gfx::SamplerState::AddressU, uint32_t(gfx::TexAddress::Mirror));
  d.SetSamplerState(sampler, gfx::SamplerState::AddressV, uint32_t(gfx::TexAddress::Mirror));
}

}  // namespace

gfx::TexturePtr MakeLakeBumpMap(gfx::Device& device, const gfx::TexturePtr& heights, float fade,
                                float amplitude) {
  if (!heights) return nullptr;
  gfx::Image img = heights->ReadLevel(0);
  if (img.empty()) return nullptr;
  img = gfx::Resample(img, img.width, img.height, gfx::Filter::Point, gfx::Format::A8R8G8B8);
  if (img.empty()) return nullptr;
  // Grey drawn over the heights, transparent at the top and `fade` opaque at the bottom: the
  // ripples calm down towards the shore.
  for (uint32_t y = 0; y < img.height; ++y) {
    const float alpha = Opacity(fade * (float(y) + 0.5f) / float(img.height));
    uint8_t* row = img.levels[0].data() + size_t(y) * img.width * 4;
    for (uint32_t x = 0; x < img.width; ++x) {
      uint8_t& red = row[size_t(x) * 4 + 2];
      red = uint8_t(std::lround(float(red) * (1.0f - alpha) + 128.0f * alpha));
    }
  }
  const gfx::Image slopes = gfx::ComputeNormalMap(img, gfx::Format::V8U8, amplitude);
  return slopes.empty() ? nullptr : device.CreateTextureFromImage(slopes);
}

float FakeLake2D::LakeFraction() const { return std::clamp(lakeHeight.scaled, 0.0f, 0.5f); }

void FakeLake2D::OnCreateDevice(const DS_RenderContext& context) {
  DS_2D_Light::OnCreateDevice(context);
  gfx::Device& d = context.device;
  MakeQuad(d, tintQuad);
  MakeQuad(d, bandQuad);
  MakeQuad(d, skyQuad);
  lakeMesh.CreateVertices(d, 6);
  lakeMesh.primitiveType = gfx::PrimitiveType::TriangleList;
  lakeMesh.primitiveCount = 2;
  if (createdBefore_) RegenerateBumpMap();
  RebindPicture();
  bumpMap = context.resources.GetBrushTexture(bumpMapRef.guid);
  createdBefore_ = true;
}

void FakeLake2D::RegenerateBumpMap() {
  const gfx::TexturePtr heights = context_->cache.GetSharedTexture(2);
  gfx::TexturePtr map =
      MakeLakeBumpMap(context_->device, heights, bumpFade.scaled, float(bumpAmplitude.value));
  if (map) context_->resources.GetBrushTexture(bumpMapRef.guid) = std::move(map);
}

void FakeLake2D::RebindPicture() {
  DS_2D_Light::RebindPicture();
  if (gfx::Device* d = Device()) {
    const int size = std::clamp(int(reflectionSize.value), 0, kMaxReflectionSize);
    MakeScaledTexture(*d, reflectionTexture, pictureQuad.image.texture, size);
  }
  LayOutLake();
}

void FakeLake2D::LayOutLake() {
  const float w = float(PictureWidth()), h = float(PictureHeight());
  const float f = LakeFraction();
  const float horizon = (1.0f - f) * h;

  // Below the horizon the band from (1 - 2f) h up to (1 - f) h, upside down.
  const float t = bumpTiling.scaled, in = kBumpInset;
  const LakeVertex topLeft{0, horizon, 0, in, in, 0, 1 - f};
  const LakeVertex bottomLeft{0, h, 0, in, t, 0, 1 - 2 * f};
  const LakeVertex bottomRight{w, h, 0, t, t, 1, 1 - 2 * f};
  const LakeVertex topRight{w, horizon, 0, t, in, 1, 1 - f};
  if (LakeVertex* v = lakeMesh.Lock()) {
    const LakeVertex corners[6] = {topLeft, bottomLeft,  bottomRight,
                                   topLeft, bottomRight, topRight};
    std::copy(std::begin(corners), std::end(corners), v);
    lakeMesh.Unlock();
  }
  if (DX_V::PT* v = skyQuad.Lock()) {
    v[0] = {0, horizon, 0, 0, 1 - f};
    v[1] = {0, 0, 0, 0, 0};
    v[2] = {w, horizon, 0, 1, 1 - f};
    v[3] = {w, 0, 0, 1, 0};
    skyQuad.Unlock();
  }

  // The tint: its full opacity at the bottom, less by tintFade at the horizon, where the band
  // above takes it on and lets it fade out.
  const uint32_t colour = DeviceColour(tintColour.value);
  const float bottomOpacity = Opacity(tintOpacity.scaled);
  const float horizonOpacity = bottomOpacity * (1.0f - tintFade.scaled);
  SetQuadCorners(tintQuad, 0, horizon, w, h, WithOpacity(colour, bottomOpacity),
                 WithOpacity(colour, horizonOpacity));
  // bandHeight pixels when the lake is exactly f h high.
  const float band =
      f > 0 && h > 0 ? std::trunc(float(bandHeight.value) * ((h - horizon) / h) / f) : 0.0f;
  SetQuadCorners(bandQuad, 0, horizon - band, w, horizon, WithOpacity(colour, horizonOpacity),
                 WithOpacity(colour, 0));
}

void FakeLake2D::OnResetDevice() {
  gfx::Device* d = Device();
  if (!d) return;
  d->SetRenderState(RenderState::ZEnable, 0);
  d->SetRenderState(RenderState::ZWriteEnable, 0);
  d->SetRenderState(RenderState::CullMode, uint32_t(gfx::Cull::None));
  d->SetTransform(gfx::TransformType::World, math::Identity());
  d->SetRenderState(RenderState::Lighting, 0);
  d->SetRenderState(RenderState::Ambient, 0xFFFFFFFFu);
  d->SetRenderState(RenderState::DitherEnable, 1);
  d->SetRenderState(RenderState::SpecularEnable, 0);
  SetLinearMirror(*d, 0);
  SetLinearMirror(*d, 1);
  d->SetTextureStageState(0, StageState::TexCoordIndex, 0);
  d->SetTextureStageState(1, StageState::TexCoordIndex, 1);
  SetStage(*d, 0, gfx::TextureOp::Modulate, gfx::ta::kTexture, gfx::ta::kDiffuse);
  d->SetTextureStageState(1, StageState::ColorArg1, gfx::ta::kTexture);
  d->SetRenderState(RenderState::SrcBlend, uint32_t(gfx::Blend::SrcAlpha));
  d->SetRenderState(RenderState::DestBlend, uint32_t(gfx::Blend::InvSrcAlpha));
  d->SetTextureStageState(1, StageState::TextureTransformFlags, gfx::ttff::kDisable);
  // The loss reached the document's effects through the base; they get their reset too.
  context_->resources.OnResetDevice();
  const gfx::SurfaceDesc bb = GetBackBufferDesc(*d);
  capture.Create(*d, int32_t(bb.width), int32_t(bb.height));
}

void FakeLake2D::Update(float time) {
  lakeSpeed.Advance(time);
  const float angle = lakeSpeed.elapsed * kTurnRate;
  const float c = kBumpScale * std::cos(angle), s = kBumpScale * std::sin(angle);
  bumpMatrix[0] = c;
  bumpMatrix[1] = -s;
  bumpMatrix[2] = s;
  bumpMatrix[3] = c;
}

void FakeLake2D::DrawBackground() {
  gfx::Device* d = Device();
  if (!d) return;
  const gfx::TexturePtr& picture = pictureQuad.image.texture;
  if (!picture || !reflectionTexture || LakeFraction() <= 0.0f) {
    DS_2D_Light::DrawBackground();
    return;
  }
  // The picture only above the horizon: the lake covers the rest.
  d->SetRenderState(RenderState::AlphaBlendEnable, 0);
  SetStage(*d, 0, gfx::TextureOp::SelectArg1, gfx::ta::kTexture, gfx::ta::kDiffuse);
  d->SetTextureStageState(1, StageState::ColorOp, uint32_t(gfx::TextureOp::Disable));
  d->SetVertexShader(nullptr);
  layout.UseCamera(*d, pictureQuad.world);
  d->SetTexture(0, picture);
  skyQuad.Draw(*d);

  // The mirror: stage 0 turns the bump map's slopes by the matrix into an offset of the
  // reflection's coordinates, which stage 1 samples.
  d->SetTexture(0, bumpMap);
  static constexpr StageState kMatrix[4] = {StageState::BumpEnvMat00, StageState::BumpEnvMat01,
                                            StageState::BumpEnvMat10, StageState::BumpEnvMat11};
  for (int i = 0; i < 4; ++i) d->SetTextureStageState(0, kMatrix[i], gfx::FloatBits(bumpMatrix[i]));
  SetStage(*d, 0, gfx::TextureOp::BumpEnvMap, gfx::ta::kTexture, gfx::ta::kCurrent);
  d->SetTexture(1, reflectionTexture);
  SetStage(*d, 1, gfx::TextureOp::SelectArg1, gfx::ta::kTexture, gfx::ta::kCurrent);
  d->SetTextureStageState(1, StageState::TexCoordIndex, 1);
  layout.UseCamera(*d, lakeMesh.world);
  lakeMesh.Draw(*d);
  d->SetTexture(1, nullptr);
  d->SetTextureStageState(0, StageState::ColorOp, uint32_t(gfx::TextureOp::SelectArg1));
  d->SetTextureStageState(1, StageState::ColorOp, uint32_t(gfx::TextureOp::Disable));

  // The tint and the band above it, blended by their vertices' alpha.
  d->SetTextureStageState(0, StageState::AlphaOp, uint32_t(gfx::TextureOp::SelectArg1));
  layout.UseCamera(*d, tintQuad.world);
  DrawVertexColoured(*d, tintQuad);
  DrawVertexColoured(*d, bandQuad);
  d->SetRenderState(RenderState::AlphaBlendEnable, 0);
}
