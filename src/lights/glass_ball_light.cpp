#include "lights/glass_ball_light.h"

#include <algorithm>
#include <cmath>

#include "render/render_context.h"

DS_GlassBallLight::DS_GlassBallLight() { ballSpeed.SetScale(0.02f, 1.0f); }

void DS_GlassBallLight::Serialize(doc::Archive& ar, uint32_t) {
  highlightPicture.Serialize(ar, "highlightPicture");
  rimPicture.Serialize(ar, "rimPicture");
  shadowPicture.Serialize(ar, "shadowPicture");
  backdropPicture.Serialize(ar, "backdropPicture");
  doc::Field(ar, "ballSpeed", ballSpeed, ReadStore::Notify);  // the scaled speed follows
  doc::Field(ar, "ballPosition", ballPosition);
  doc::Field(ar, "ballSize", ballSize);
  doc::Field(ar, "ballZoom", ballZoom);
  doc::Field(ar, "highlightOn", highlightOn);
  doc::Field(ar, "rimOn", rimOn);
  doc::Field(ar, "shadowOn", shadowOn);
  doc::Field(ar, "backdropMode", backdropMode);
  doc::Field(ar, "ballMotion", ballMotion);
  LightColourField(ar, "topColour", topColour);
  LightColourField(ar, "bottomColour", bottomColour);
  SerializeLightLevel(ar);
}

// The glass ball while playing: the whole slide is captured, then drawn into a ball through a
// refraction map, over a backdrop, with the ball's pictures on top.
namespace {

using gfx::RenderState;
using gfx::StageState;

constexpr float kPi = 3.14159265f;
// The ball's square spans -256..256 in its own units; its circle has radius 254 (508 of the
// mask's 1024 texels).
constexpr float kBallHalf = 256.0f;
constexpr int kMaskSize = 1024;
constexpr int kMaskRadiusSquared = 258064;  // 508 squared
constexpr int kRefractionSize = 256;
// Corners of the polygon the ball is drawn as: around the square's inscribed circle, touching
// the square's sides, so the whole circle is covered and the square's empty corners are not.
constexpr int kDiscCorners = 16;

float Frac(float x) { return x - std::floor(x); }

void SetStage(gfx::Device& d, int stage, gfx::TextureOp colourOp, uint32_t colourArg1,
              uint32_t colourArg2, gfx::TextureOp alphaOp, uint32_t alphaArg1, uint32_t alphaArg2) {
  d.SetTextureStageState(stage, StageState::ColorOp, uint32_t(colourOp));
  d.SetTextureStageState(stage, StageState::ColorArg1, colourArg1);
  d.SetTextureStageState(stage, StageState::ColorArg2, colourArg2);
  d.SetTextureStageState(stage, StageState::AlphaOp, uint32_t(alphaOp));
  d.SetTextureStageState(stage, StageState::AlphaArg1, alphaArg1);
  d.SetTextureStageState(stage, StageState::AlphaArg2, alphaArg2);
}

// Stage 0 draws `picture` in its own colours and alpha.
void UsePicture(gfx::Device& d, const gfx::TexturePtr& picture) {
  d.SetTexture(0, picture);
  SetStage(d, 0, gfx::TextureOp::Modulate, gfx::ta::kTexture, gfx::ta::kDiffuse,
           gfx::TextureOp::SelectArg1, gfx::ta::kTexture, gfx::ta::kDiffuse);
}

void DisableStage(gfx::Device& d, int stage) {
  d.SetTextureStageState(stage, StageState::ColorOp, uint32_t(gfx::TextureOp::Disable));
  d.SetTextureStageState(stage, StageState::AlphaOp, uint32_t(gfx::TextureOp::Disable));
}

// Coordinates from the vertex's first pair, untransformed.
void PlainCoordinates(gfx::Device& d, int stage) {
  d.SetTextureStageState(stage, StageState::TexCoordIndex, 0);
  d.SetTextureStageState(stage, StageState::TextureTransformFlags, gfx::ttff::kDisable);
}

// A managed one-level texture holding `texels` (null when it cannot be made).
template <class T>
gfx::TexturePtr GeneratedTexture(gfx::Device& d, uint32_t width, uint32_t height,
                                 gfx::Format format, const std::vector<T>& texels) {
  gfx::TexturePtr t = d.CreateTexture(width, height, 1, 0, format, gfx::Pool::Managed);
  if (!t) return nullptr;
  const auto* bytes = reinterpret_cast<const uint8_t*>(texels.data());
  t->WriteLevel(0, std::vector<uint8_t>(bytes, bytes + texels.size() * sizeof(T)));
  return t;
}

// Rows from `top` to `bottom` (colours with red in the low byte), alpha 0, as A8R8G8B8.
std::vector<uint8_t> GradientTexels(uint32_t top, uint32_t bottom) {
  std::vector<uint8_t> texels(size_t(256) * 256 * 4);
  for (int i = 0; i < 256; ++i) {
    uint8_t rgb[3];
    for (int c = 0; c < 3; ++c) {
      const float from = float((top >> (8 * c)) & 0xFF), to = float((bottom >> (8 * c)) & 0xFF);
      rgb[c] = uint8_t(from + float(i) / 255.0f * (to - from));
    }
    for (int j = 0; j < 256; ++j) {
      uint8_t* p = &texels[(size_t(i) * 256 + size_t(j)) * 4];
      p[0] = rgb[2], p[1] = rgb[1], p[2] = rgb[0], p[3] = 0;  // B, G, R, A
    }
  }
  return texels;
}

BallVertex DiscVertex(float x, float y) {
  const float u = (x + kBallHalf) / (2 * kBallHalf), v = (kBallHalf - y) / (2 * kBallHalf);
  return {x, y, 0, u, v, u, v};
}

}  // namespace

std::vector<int16_t> RefractionTexels() {
  // Height of a hemisphere of radius 128 over texel (a, b).
  auto height = [](int a, int b) {
    const int r2 = (a - 128) * (a - 128) + (b - 128) * (b - 128);
    return r2 <= 16384 ? std::sqrt(float(16384 - r2)) : 0.0f;
  };
  // A slope of a right angle gives 25600.
  constexpr float kSlopeScale = 16297.466f;
  std::vector<int16_t> texels(size_t(kRefractionSize) * kRefractionSize * 2);
  for (int i = 0; i < kRefractionSize; ++i)
    for (int j = 0; j < kRefractionSize - 1; ++j) {  // the last column has no slope
      int16_t* t = &texels[(size_t(i) * kRefractionSize + size_t(j)) * 2];
      const float h = height(i, j);
      t[0] = int16_t(std::atan(h - height(i, j + 1)) * kSlopeScale);
      t[1] = int16_t(std::atan(h - height(i + 1, j)) * kSlopeScale);
    }
  return texels;
}

std::vector<uint8_t> CircleMaskTexels() {
  std::vector<uint8_t> texels(size_t(kMaskSize) * kMaskSize);
  for (int i = 0; i < kMaskSize; ++i)
    for (int j = 0; j < kMaskSize; ++j) {
      const int r2 = (i - 512) * (i - 512) + (j - 512) * (j - 512);
      texels[size_t(i) * kMaskSize + size_t(j)] = r2 > kMaskRadiusSquared ? 255 : 0;
    }
  return texels;
}

// ---- device objects ----

void DS_GlassBallLight::OnCreateDevice(const DS_RenderContext& context) {
  DS_2D_Light::OnCreateDevice(context);
  gfx::Device& d = context.device;
  highlightImage = ImageOf(highlightPicture);
  rimImage = ImageOf(rimPicture);
  shadowImage = ImageOf(shadowPicture);
  backdropImage = ImageOf(backdropPicture);

  refractionMap = GeneratedTexture(d, kRefractionSize, kRefractionSize, gfx::Format::V16U16,
                                   RefractionTexels());
  gradientTexture = GeneratedTexture(d, 256, 256, gfx::Format::A8R8G8B8,
                                     GradientTexels(topColour.value, bottomColour.value));
  circleMask = GeneratedTexture(d, kMaskSize, kMaskSize, gfx::Format::A8, CircleMaskTexels());

  PlacementQuad full;
  MakeFullScreenQuad(d, full);
  SetQuadTPCT(d, backdropQuad, backdropMode.value == 1 ? backdropImage.texture : gradientTexture,
              full);
  for (auto& bar : ballMargins) SetQuadTPC(d, bar, 0xFF000000u, full);

  // The polygon's corners lie on the square's sides, between the axis directions.
  const float cornerRadius = kBallHalf / std::cos(kPi / kDiscCorners);
  ballDisc.CreateVertices(d, kDiscCorners);
  ballDisc.primitiveType = gfx::PrimitiveType::TriangleFan;
  ballDisc.primitiveCount = kDiscCorners - 2;
  if (BallVertex* v = ballDisc.Lock()) {
    for (int k = 0; k < kDiscCorners; ++k) {
      const float angle = (2.0f * float(k) + 1.0f) * kPi / kDiscCorners;
      v[k] = DiscVertex(std::clamp(cornerRadius * std::cos(angle), -kBallHalf, kBallHalf),
                        std::clamp(cornerRadius * std::sin(angle), -kBallHalf, kBallHalf));
    }
    ballDisc.Unlock();
  }
  shadowQuad.CreateVertices(d, 4);
  shadowQuad.primitiveCount = 2;
  if (BallVertex* v = shadowQuad.Lock()) {
    const float left = -230.4f, right = 232.9f, bottom = -372.19f, top = -185.61f;
    v[0] = {left, bottom, 0, 0, 1, 0, 1};
    v[1] = {left, top, 0, 0, 0, 0, 0};
    v[2] = {right, bottom, 0, 1, 1, 1, 1};
    v[3] = {right, top, 0, 1, 0, 1, 0};
    shadowQuad.Unlock();
  }
  Resize(screenWidth, screenHeight);
}

void DS_GlassBallLight::OnResetDevice() {
  DS_2D_Light::OnResetDevice();
  gfx::Device* d = Device();
  if (!d) return;
  const auto linear = uint32_t(gfx::TexFilter::Linear);
  for (int sampler = 0; sampler < 3; ++sampler) {
    d->SetSamplerState(sampler, gfx::SamplerState::MinFilter, linear);
    d->SetSamplerState(sampler, gfx::SamplerState::MagFilter, linear);
  }
  d->SetSamplerState(0, gfx::SamplerState::MipFilter, linear);
  // The scene wraps around: the ball looks across its left and right edges while scrolling.
  d->SetSamplerState(1, gfx::SamplerState::AddressU, uint32_t(gfx::TexAddress::Wrap));
  d->SetSamplerState(1, gfx::SamplerState::AddressV, uint32_t(gfx::TexAddress::Wrap));
  d->SetSamplerState(2, gfx::SamplerState::AddressU, uint32_t(gfx::TexAddress::Clamp));
  d->SetSamplerState(2, gfx::SamplerState::AddressV, uint32_t(gfx::TexAddress::Clamp));
  d->SetTextureStageState(0, StageState::BumpEnvMat00, gfx::FloatBits(0.2f));
  d->SetTextureStageState(0, StageState::BumpEnvMat01, gfx::FloatBits(0.0f));
  d->SetTextureStageState(0, StageState::BumpEnvMat10, gfx::FloatBits(0.0f));
  d->SetTextureStageState(0, StageState::BumpEnvMat11, gfx::FloatBits(0.25f));
  d->SetTextureStageState(0, StageState::BumpEnvLScale, gfx::FloatBits(1.0f));
  d->SetTextureStageState(0, StageState::BumpEnvLOffset, gfx::FloatBits(0.0f));
  d->SetTextureStageState(0, StageState::ColorArg1, gfx::ta::kTexture);
  d->SetTextureStageState(1, StageState::ColorArg1, gfx::ta::kTexture);
  d->SetTextureStageState(1, StageState::ColorArg2, gfx::ta::kCurrent);
  d->SetTextureStageState(1, StageState::AlphaOp, uint32_t(gfx::TextureOp::Disable));
}

// ---- layout ----

bool DS_GlassBallLight::FittedBackdrop() const {
  return backdropMode.value == 1 && !ballStretch && backdropImage.texture &&
         backdropImage.width > 0 && backdropImage.height > 0;
}

void DS_GlassBallLight::ComputeBallValues() {
  const float s = float(ballSize.value), z = float(ballZoom.value), m = verticalRatio;
  cameraDistance = (-600.0f / (s * 0.75f / 100.0f + 0.25f)) / m;
  viewZoom = ((s * m / 100.0f) * 1.105f + 0.385f) * 1.05f * (z * 0.5f / 100.0f + 1.0f);
  swayBase = z * 0.5f * 0.125f / 100.0f + 0.125f;
}

void DS_GlassBallLight::Resize(int width, int height) {
  // While the ball is on, the capture holds the picture stretched over the whole screen.
  stretch = ballOff.value == 0;
  DS_2D_Light::Resize(width, height);
  gfx::Device* d = Device();
  if (!d || width <= 0 || height <= 0) return;
  PlacementQuad rect;
  if (FittedBackdrop()) {
    FitQuadToImage(rect, backdropImage, float(width), float(height));
    ScaleQuadToBackBuffer(*d, rect, float(width), float(height));
  } else {
    MakeFullScreenQuad(*d, rect);
  }
  MoveQuadTPCT(backdropQuad, rect);
  const BarThickness bars = PlaceMarginBars(ballMargins, rect);
  // Without a back buffer the rectangle is empty: no bars, no ratios to apply.
  const float rectWidth = rect[15] - rect[0], rectHeight = rect[11] - rect[6];
  horizontalRatio = rectWidth > 0 ? rectWidth / (rectWidth + 2.0f * float(bars.sides)) : 1.0f;
  verticalRatio =
      rectHeight > 0 ? rectHeight / (rectHeight + 2.0f * float(bars.topAndBottom)) : 1.0f;
  ComputeBallValues();
}

void DS_GlassBallLight::SetStretch(bool flag) {
  ballStretch = flag;
  Resize(screenWidth, screenHeight);
}

// ---- the frame ----

void DS_GlassBallLight::Update(float time) {
  swayValue = 0;
  scrollOffset = 0;
  if (ballMotion.value == 0 || !context_) return;
  // Balls on several slides of the scene sway together.
  DS_SharedMotion& motion = Scene().ballMotion;
  if (!motion.started) {
    motion.lastTime = time;
    motion.started = true;
  }
  motion.phase += (time - motion.lastTime) * ballSpeed.scaled * 0.0625f;
  motion.phase -= 2.0f * std::floor(motion.phase / 2.0f);
  motion.lastTime = time;
  if (ballMotion.value == 1 || ballMotion.value == 2)
    scrollOffset = Frac(motion.phase * (ballMotion.value == 1 ? -0.5f : 0.5f));
  else if (ballMotion.value == 3)
    swayValue = std::fabs(Frac(motion.phase / 2.0f) * 2.0f - 1.0f) * 2.0f - 1.0f;
}

math::Matrix DS_GlassBallLight::SetBallTransforms() {
  gfx::Device& d = *Device();
  const float screenAspect = screenHeight > 0 ? float(screenWidth) / float(screenHeight) : 1.0f;
  float tx = float(ballPosition.value.x) * (cameraDistance / -600.0f);
  float ty = float(ballPosition.value.y) * (cameraDistance / 600.0f);
  if (backdropMode.value == 1) {
    ty *= verticalRatio;
    tx *= screenAspect * horizontalRatio;
  }
  d.SetTransform(gfx::TransformType::World, math::Translation(tx, ty, 0));
  d.SetTransform(gfx::TransformType::View,
                 math::LookAtLH({0, 0, cameraDistance}, {0, 0, 0}, {0, 1, 0}));
  d.SetTransform(gfx::TransformType::Projection,
                 math::PerspectiveFovLH(kPi / 4, screenAspect, 1.0f, 3000.0f));

  // The scene is looked up by the camera-space position: a projection at the ball's distance,
  // zoomed by the view zoom, moved by the sway, the scroll and the ball's offset.
  const uint32_t pw = PictureWidth(), ph = PictureHeight();
  const float k = 1.5f - 0.01f * float(ballZoom.value / 2);
  // Pictures higher than wide would divide by zero here; they move like square ones.
  const float q = float(std::max<uint32_t>(ph > 0 ? pw / ph : 1, 1));
  const gfx::SurfaceDesc bb = GetBackBufferDesc(d);
  const float bw = float(std::max<uint32_t>(bb.width, 1)),
              bh = float(std::max<uint32_t>(bb.height, 1));
  const float uOffset = swayBase * swayValue - tx * k / (bw * q) - scrollOffset;
  const float vOffset = k * ty / bh;
  const float a = pw > 0 && ph > 0 ? float(pw) / float(ph) : 1.0f;
  const float cot = 1.0f / std::tan(kPi / 8);
  const float g = std::fabs(cameraDistance) * viewZoom;
  const float h = 3000.0f / 2999.0f * g + 1.0f;
  math::Matrix m = math::Identity();
  m[0][0] = 0.5f * (cot / a) / h;
  m[1][1] = -0.5f * cot / h;
  m[3][0] = Frac(uOffset) + 0.5f;
  m[3][1] = vOffset + 0.5f;
  return m;
}

void DS_GlassBallLight::DrawBall(gfx::Device& d, const gfx::TexturePtr& scene) {
  d.SetTransform(gfx::TextureTransform(1), SetBallTransforms());
  // The refraction map bends the look-up of the scene; the mask's inverse is the ball's alpha,
  // so only the circle covers the backdrop, with a soft edge.
  d.SetTexture(0, refractionMap);
  SetStage(d, 0, gfx::TextureOp::BumpEnvMap, gfx::ta::kTexture, gfx::ta::kCurrent,
           gfx::TextureOp::Disable, gfx::ta::kTexture, gfx::ta::kCurrent);
  PlainCoordinates(d, 0);
  d.SetTexture(1, scene);
  SetStage(d, 1, gfx::TextureOp::SelectArg1, gfx::ta::kTexture, gfx::ta::kCurrent,
           gfx::TextureOp::Disable, gfx::ta::kTexture, gfx::ta::kCurrent);
  d.SetTextureStageState(1, StageState::TexCoordIndex, gfx::tci::kCameraSpacePosition | 1);
  d.SetTextureStageState(1, StageState::TextureTransformFlags, gfx::ttff::kCount2);
  d.SetTexture(2, circleMask);
  SetStage(d, 2, gfx::TextureOp::SelectArg1, gfx::ta::kCurrent, gfx::ta::kCurrent,
           gfx::TextureOp::SelectArg1, gfx::ta::kTexture | gfx::ta::kComplement, gfx::ta::kCurrent);
  PlainCoordinates(d, 2);
  DisableStage(d, 3);
  ballDisc.Draw(d);
  PlainCoordinates(d, 1);
  d.SetTexture(2, nullptr);
  DisableStage(d, 2);
}

void DS_GlassBallLight::DrawOverlay(gfx::Device& d, const gfx::TexturePtr& picture) {
  UsePicture(d, picture);
  d.SetTexture(1, circleMask);
  SetStage(d, 1, gfx::TextureOp::SelectArg1, gfx::ta::kCurrent, gfx::ta::kCurrent,
           gfx::TextureOp::Modulate, gfx::ta::kTexture | gfx::ta::kComplement, gfx::ta::kCurrent);
  ballDisc.Draw(d);
}

void DS_GlassBallLight::DrawFinal() {
  gfx::Device* d = Device();
  // Without capture targets everything was drawn straight to the screen: the plain picture.
  if (!NeedsSceneCapture() || !capture.current || !d) {
    DS_2D_Light::DrawFinal();
    return;
  }
  d->SetRenderState(RenderState::AlphaBlendEnable, 0);
  const gfx::TexturePtr scene = EndSceneCapture(false);
  d->SetVertexShader(nullptr);
  d->SetPixelShader(nullptr);
  // A backdrop picture that did not load leaves the screen black.
  if (backdropQuad.texture) {
    SetStage(*d, 0, gfx::TextureOp::SelectArg1, gfx::ta::kTexture, gfx::ta::kDiffuse,
             gfx::TextureOp::SelectArg1, gfx::ta::kTexture, gfx::ta::kDiffuse);
    d->SetTextureStageState(1, StageState::ColorOp, uint32_t(gfx::TextureOp::Disable));
    d->SetTexture(0, backdropQuad.texture);
    backdropQuad.Draw(*d);
  }

  d->SetRenderState(RenderState::CullMode, uint32_t(gfx::Cull::None));
  d->SetRenderState(RenderState::AlphaBlendEnable, 1);
  d->SetRenderState(RenderState::SrcBlend, uint32_t(gfx::Blend::SrcAlpha));
  d->SetRenderState(RenderState::DestBlend, uint32_t(gfx::Blend::InvSrcAlpha));
  DrawBall(*d, scene);
  // Pictures that did not load are left out rather than drawn as white shapes.
  if (highlightOn.value && highlightImage.texture) DrawOverlay(*d, highlightImage.texture);
  if (rimOn.value && rimImage.texture) DrawOverlay(*d, rimImage.texture);
  d->SetTexture(1, nullptr);
  DisableStage(*d, 1);
  if (shadowOn.value && shadowImage.texture) {
    UsePicture(*d, shadowImage.texture);
    shadowQuad.Draw(*d);
  }

  // Back to the states every other draw of the slide expects.
  d->SetRenderState(RenderState::AlphaBlendEnable, 0);
  SetStage(*d, 0, gfx::TextureOp::SelectArg1, gfx::ta::kTexture, gfx::ta::kDiffuse,
           gfx::TextureOp::SelectArg1, gfx::ta::kTexture, gfx::ta::kDiffuse);
  d->SetTextureStageState(1, StageState::TexCoordIndex, 1);
  layout.UseCamera(*d, math::Identity());
  if (FittedBackdrop())
    for (const auto& bar : ballMargins) DrawColourQuad(bar);
}
