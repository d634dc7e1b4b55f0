#include "lights/flame_light.h"

#include <algorithm>
#include <climits>
#include <cmath>

#include "document/doc_res_manager.h"
#include "platform/gfx/shader_asm.h"
#include "platform/image/image.h"
#include "render/render_context.h"

DS_FlameLight::HeatHaze::HeatHaze() {
  hazeSpeed.SetScale(0.001f, 0.0f);
  hazeStrength.SetScale(0.002f, 0.0f);
  hazeScale.SetScale(-0.009f, 1.0f);
}

DS_FlameLight::DS_FlameLight() { flameSpeed.SetScale(0.02f, 0.0f); }

void DS_FlameLight::Serialize(doc::Archive& ar, uint32_t) {
  doc::Field(ar, "flameOn", flameOn);
  doc::Field(ar, "hazeOn", hazeOn);
  doc::Field(ar, "flameBase", flameBase);
  // The speeds and scaled values are notified so that their floats follow.
  doc::Field(ar, "flameSpeed", flameSpeed, ReadStore::Notify);
  heatHaze.distortionMap.Serialize(ar, "distortionMap");
  heatHaze.hazeEffect.Serialize(ar, "hazeEffect");
  doc::Field(ar, "hazeSpeed", heatHaze.hazeSpeed, ReadStore::Notify);
  doc::Field(ar, "hazeStrength", heatHaze.hazeStrength, ReadStore::Notify);
  doc::Field(ar, "hazeScale", heatHaze.hazeScale, ReadStore::Notify);
  flameTexture.Serialize(ar, "flameTexture");
  noiseTexture.Serialize(ar, "noiseTexture");
  SerializeLightLevel(ar);
}

// The flame light while playing: one quad over the lower part of the picture whose flame picture
// is sampled through three scrolling layers of noise by a small shader pair, and, when the haze
// is on, the whole captured slide drawn back through the haze effect.
namespace {

using gfx::RenderState;
using gfx::StageState;

// Flame coordinates plus a weighted sum of three signed noise layers, weighted more towards the
// top of the flames (0.5 x (1 - v) + 0.2).
const char* const kFlameVertexShader =
    "vs.1.1\ndcl_position0 v0\ndcl_texcoord0 v7\nm4x4 oPos, v0, c4\nmov oT0, v7\nmov r0, c24.x\n"
    "mul r1, r0, c11\nfrc r1.xy, r1\nmad oT1, v7, c14.xyxy, r1.xyxy\nmul r1, r0, c12\n"
    "frc r1.xy, r1\nmad oT2, v7, c15.xyxy, r1.xyxy\nmul r1, r0, c13\nfrc r1.xy, r1\n"
    "mad oT3, v7, c16.xyxy, r1.xyxy\n";
const char* const kFlamePixelShader =
    "ps.1.4\ntexcrd r0.rgb, t0\ntexld  r1, t1\ntexld  r2, t2\ntexld  r3, t3\n"
    "mul r1.rgb, c1, r1_bx2\nmad r1.rgb, c2, r2_bx2, r1\nmad r1.rgb, c3, r3_bx2, r1\n"
    "+mad r0.a, 1-r0.g, c4.x, c4.y\nmad r1.rgb, r1, r0.a,  r0\nphase\ntexld  r0, r1\n";

// Vertex c11-c13: scroll speeds of the three noise layers; c14-c16: their tiling.
constexpr float kLayerMotion[6][4] = {{0, 1.3f, 0, 0}, {0, 2.1f, 0, 0}, {0, 2.3f, 0, 0},
                                      {1, 1, 0, 0},    {2, 2, 0, 0},    {3, 3, 0, 0}};
// Pixel c1-c3: weights of the layers; c4: the scale by height.
constexpr float kLayerWeights[4][4] = {
    {0.1f, 0.2f, 0, 0}, {0.1f, 0.3f, 0, 0}, {0.1f, 0.1f, 0, 0}, {0.5f, 0.2f, 0, 0}};

// The flames span the picture from 35 % of its height to its bottom edge, lowered by 0.5 % per
// unit of flameBase.
constexpr float kFlameTop = 0.35f;
constexpr float kBaseStep = 0.005f;
// Their picture's last rows stay unused, so clamped look-ups below the fire see nothing.
constexpr float kFlameBottomV = 0.95f;

// The largest shift the shader's scale (1 - v) x c4.x + c4.y reaches, at v = 0.
constexpr float kLargestScale = kLayerWeights[3][0] + kLayerWeights[3][1];

void WriteQuad(DS_SimpleMesh<DX_V::PT>& quad, const DX_V::PT (&corners)[4]) {
  DX_V::PT* v = quad.Lock();
  if (!v) return;
  std::copy(std::begin(corners), std::end(corners), v);
  quad.Unlock();
}

}  // namespace

DS_FlameLight::FlameReach DS_FlameLight::ReachOf(const gfx::TexturePtr& flame,
                                                 const gfx::TexturePtr& noise) {
  if (!flame || !noise) return {};
  const gfx::Image picture = gfx::Decompress(flame->ReadLevel(0));
  int x0 = INT_MAX, y0 = INT_MAX, x1 = -1, y1 = -1;
  for (uint32_t y = 0; y < picture.height; ++y)
    for (uint32_t x = 0; x < picture.width; ++x)
      if (gfx::ReadTexel(picture, x, y).a > 0) {
        x0 = std::min(x0, int(x)), x1 = std::max(x1, int(x));
        y0 = std::min(y0, int(y)), y1 = std::max(y1, int(y));
      }
  if (x1 < 0) return {};
  // One texel more on each side for the filter; a side that reaches the picture's edge reaches
  // on without end, since look-ups beyond it are clamped to the edge.
  const float w = float(picture.width), h = float(picture.height), far = 1e9f;
  FlameReach reach{x0 == 0 ? -far : float(x0 - 1) / w, y0 == 0 ? -far : float(y0 - 1) / h,
                   x1 + 1 == int(picture.width) ? far : float(x1 + 2) / w,
                   y1 + 1 == int(picture.height) ? far : float(y1 + 2) / h};

  // The noise moves a look-up by the layers' weighted sum of signed texels (2n - 1).
  const gfx::Image layers = gfx::Decompress(noise->ReadLevel(0));
  float reachU = 0, reachV = 0;
  for (uint32_t y = 0; y < layers.height; ++y)
    for (uint32_t x = 0; x < layers.width; ++x) {
      const gfx::Texel t = gfx::ReadTexel(layers, x, y);
      reachU = std::max(reachU, std::fabs(2 * t.r - 1));
      reachV = std::max(reachV, std::fabs(2 * t.g - 1));
    }
  reachU *= (kLayerWeights[0][0] + kLayerWeights[1][0] + kLayerWeights[2][0]) * kLargestScale;
  reachV *= (kLayerWeights[0][1] + kLayerWeights[1][1] + kLayerWeights[2][1]) * kLargestScale;
  return {std::max(0.0f, reach.u0 - reachU), std::max(0.0f, reach.v0 - reachV),
          std::min(1.0f, reach.u1 + reachU), std::min(kFlameBottomV, reach.v1 + reachV)};
}

void DS_FlameLight::OnCreateDevice(const DS_RenderContext& context) {
  DS_2D_Light::OnCreateDevice(context);
  gfx::Device& d = context.device;

  flame = ImageOf(flameTexture).texture;
  noise = ImageOf(noiseTexture).texture;
  flameReach = ReachOf(flame, noise);
  MakeQuad(d, flameQuad);

  MakeQuad(d, heatHaze.quad);
  WriteQuad(heatHaze.quad,
            {{0, 600, 0, 0, 1}, {0, 0, 0, 0, 0}, {800, 600, 0, 1, 1}, {800, 0, 0, 1, 0}});
  heatHaze.distortion = ImageOf(heatHaze.distortionMap).texture;
  heatHaze.effect = context.resources.GetEffect(heatHaze.hazeEffect);
  if (!heatHaze.effect) hazeOn.value = 0;

  SetShaderConstants(d);
  RebindPicture();
  flameDeclaration =
      d.CreateVertexDeclaration({{0, 0, gfx::DeclType::Float3, gfx::DeclUsage::Position, 0},
                                 {0, 12, gfx::DeclType::Float2, gfx::DeclUsage::TexCoord, 0}});
  flameVertexShader = gfx::AssembleShader(d, kFlameVertexShader);
  flamePixelShader = gfx::AssembleShader(d, kFlamePixelShader);
}

void DS_FlameLight::RebindPicture() {
  DS_2D_Light::RebindPicture();
  const float w = float(PictureWidth()), h = float(PictureHeight());
  WriteQuad(heatHaze.quad, {{0, h, 0, 0, 1}, {0, 0, 0, 0, 0}, {w, h, 0, 1, 1}, {w, 0, 0, 1, 0}});
  heatHaze.aspect = w > 0 ? h / w : 1.0f;
  // The whole quad spans the picture's width from top to bottom with v running 0..0.95; the part
  // drawn keeps the same coordinates at the same places.
  const float lowered = kBaseStep * float(flameBase.value);
  const float top = (kFlameTop + lowered) * h, bottom = (1.0f + lowered) * h;
  const FlameReach& r = flameReach;
  auto y = [&](float v) { return top + (bottom - top) * v / kFlameBottomV; };
  WriteQuad(flameQuad, {{w * r.u0, y(r.v0), 0, r.u0, r.v0},
                        {w * r.u1, y(r.v0), 0, r.u1, r.v0},
                        {w * r.u0, y(r.v1), 0, r.u0, r.v1},
                        {w * r.u1, y(r.v1), 0, r.u1, r.v1}});
}

void DS_FlameLight::SetShaderConstants(gfx::Device& d) const {
  d.SetVertexShaderConstantF(11, &kLayerMotion[0][0], 6);
  const float phase[4] = {flameSpeed.elapsed, 0, 0, 0};
  d.SetVertexShaderConstantF(24, phase, 1);
  d.SetPixelShaderConstantF(1, &kLayerWeights[0][0], 4);
}

void DS_FlameLight::OnResetDevice() {
  gfx::Device* d = Device();
  if (!d) return;
  d->SetRenderState(RenderState::CullMode, uint32_t(gfx::Cull::None));
  d->SetRenderState(RenderState::Lighting, 0);
  d->SetTransform(gfx::TransformType::World, math::Identity());
  d->SetTextureStageState(1, StageState::TexCoordIndex, 1);
  d->SetTextureStageState(0, StageState::TexCoordIndex, 0);
  d->SetTextureStageState(0, StageState::ColorOp, uint32_t(gfx::TextureOp::SelectArg1));
  d->SetTextureStageState(0, StageState::ColorArg1, gfx::ta::kTexture);
  d->SetTextureStageState(1, StageState::ColorOp, uint32_t(gfx::TextureOp::Disable));
  for (int s = 0; s < 4; ++s) {
    d->SetSamplerState(s, gfx::SamplerState::MinFilter, uint32_t(gfx::TexFilter::Linear));
    d->SetSamplerState(s, gfx::SamplerState::MagFilter, uint32_t(gfx::TexFilter::Linear));
    // The flame picture is clamped so no flame wraps round; the noise layers tile.
    const auto address = s == 0 ? gfx::TexAddress::Clamp : gfx::TexAddress::Wrap;
    d->SetSamplerState(s, gfx::SamplerState::AddressU, uint32_t(address));
    d->SetSamplerState(s, gfx::SamplerState::AddressV, uint32_t(address));
  }
  d->SetRenderState(RenderState::AlphaBlendEnable, 1);
  d->SetRenderState(RenderState::SrcBlend, uint32_t(gfx::Blend::SrcAlpha));
  d->SetRenderState(RenderState::DestBlend, uint32_t(gfx::Blend::InvSrcAlpha));
  d->SetRenderState(RenderState::ZEnable, 0);
  SetShaderConstants(*d);
  DS_2D_Light::Resize(screenWidth, screenHeight);
  // The loss reached the haze effect through the base; it gets its reset too.
  context_->resources.OnResetDevice();
  const gfx::SurfaceDesc bb = GetBackBufferDesc(*d);
  capture.Create(*d, int32_t(bb.width), int32_t(bb.height));
}

void DS_FlameLight::Update(float time) {
  flameSpeed.Advance(time);
  if (gfx::Device* d = Device()) SetShaderConstants(*d);
  gfx::Effect* effect = heatHaze.effect.get();
  if (!effect) return;
  heatHaze.hazeSpeed.Advance(time);
  const float phase = heatHaze.hazeSpeed.elapsed;
  const float scale = heatHaze.hazeScale.scaled;
  const float offset[2] = {phase, -phase};
  const float tiling[2] = {scale, heatHaze.aspect * scale};
  effect->SetFloat("stenght", heatHaze.hazeStrength.scaled * 0.05f);
  effect->SetFloatArray("Offset", offset, 2);
  effect->SetFloatArray("bump_scale", tiling, 2);
}

void DS_FlameLight::DrawBackground() {
  gfx::Device* d = Device();
  if (!d) return;
  SetShaderConstants(*d);
  DS_2D_Light::DrawBackground();
  // Flames need their picture, its noise and both shaders; without any of them none are drawn.
  if (!flameOn.value || flameReach.Empty() || !flameVertexShader || !flamePixelShader ||
      !flameQuad.vertexBuffer)
    return;
  d->SetRenderState(RenderState::AlphaBlendEnable, 1);
  const math::Matrix toClip = math::Transpose(layout.PlacementViewProjection());
  d->SetVertexShaderConstantF(4, toClip.data(), 4);
  d->SetVertexDeclaration(flameDeclaration);
  d->SetVertexShader(flameVertexShader);
  d->SetPixelShader(flamePixelShader);
  d->SetTexture(0, flame);
  d->SetStreamSource(0, flameQuad.vertexBuffer, 0, sizeof(DX_V::PT));
  for (int s = 1; s < 4; ++s) d->SetTexture(s, noise);
  d->DrawPrimitive(gfx::PrimitiveType::TriangleStrip, 0, 2);
  d->SetPixelShader(nullptr);
  d->SetVertexShader(nullptr);
}

void DS_FlameLight::DrawFinal() {
  gfx::Device* d = Device();
  if (!d) return;
  // Without a capture (none could be made) the scene went straight to the screen: no haze.
  if (const gfx::TexturePtr scene = HazeShown() ? EndSceneCapture(false) : nullptr) {
    gfx::Effect& effect = *heatHaze.effect;
    effect.SetTexture("SceneTex", scene);
    effect.SetTexture("Bumpmap", heatHaze.distortion);
    effect.SetTechnique("BumpmapDistortLow2");
    DrawWithEffect(heatHaze.quad, effect, {UvRect{}});
  }
  d->SetRenderState(RenderState::CullMode, uint32_t(gfx::Cull::None));
  DS_2D_Light::DrawFinal();
  d->SetRenderState(RenderState::AlphaBlendEnable, 1);
}
