#include "lights/light_2d.h"

#include <algorithm>
#include <chrono>
#include <cmath>

#include "constructors/base_sprite_prop.h"
#include "constructors/view_obj_ctrl.h"
#include "document/doc_res_manager.h"
#include "platform/gfx/cpu_scale.h"
#include "render/abobj.h"
#include "render/render_context.h"
#include "render/sprite_array.h"

doc::Registry<DS_2D_Light>& LightRegistry() {
  static doc::Registry<DS_2D_Light> registry;
  return registry;
}

std::unique_ptr<DS_2D_Light> ReadLightItem(doc::Archive& ar, const char* field) {
  return doc::ReadFamilyItem(ar, field, LightRegistry(), "light");
}

void LightColourField(doc::Archive& ar, const char* field, MediaColor& colour) {
  doc::ParamField(ar, colour, ReadStore::Direct, [&](uint32_t& v) { ar.ULong(field, v); });
}

DS_2D_Light::DS_2D_Light() { pictureBindings.Bind(picture, this, &DS_2D_Light::RebindPicture); }

void DS_2D_Light::Serialize(doc::Archive& ar, uint32_t version) {
  // Version 1 stored no picture: the default link stays.
  if (version >= 2) picture.Serialize(ar, "picture");
}

void DS_2D_Light::SerializeLightLevel(doc::Archive& ar) {
  doc::LevelScope base(ar, kClassName, kVersion);
  DS_2D_Light::Serialize(ar, base.version);
}

DS_REGISTER_LIGHT(DS_2D_Light)

// The plain 2D light while playing: the picture laid out stretched or fitted with margin bars,
// the render services every object of the slide draws through, and scene capture.
namespace {

using gfx::RenderState;
using gfx::StageState;

// Truncation toward zero of a layout value; a degenerate layout (no picture size) gives 0.
int Trunc(float v) { return std::fabs(v) < 2.0e9f ? static_cast<int>(v) : 0; }

// Placement-quad corners of the rectangle (x0, y0)-(x1, y1); w, u, v keep their defaults.
void SetRect(PlacementQuad quad, float x0, float y0, float x1, float y1) {
  DefaultPlacementQuad(quad);
  const float corners[4][2] = {{x0, y1}, {x0, y0}, {x1, y1}, {x1, y0}};
  for (int k = 0; k < 4; ++k) {
    quad[5 * k] = corners[k][0];
    quad[5 * k + 1] = corners[k][1];
  }
}

void MoveBar(DS_SimpleMesh<DX_V::TPC>& bar, float x0, float y0, float x1, float y1) {
  DX_V::TPC* v = bar.Lock();
  if (!v) return;
  const float corners[4][2] = {{x0, y1}, {x0, y0}, {x1, y1}, {x1, y0}};
  for (int k = 0; k < 4; ++k) {
    v[k].x = corners[k][0];
    v[k].y = corners[k][1];
  }
  bar.Unlock();
}

void SetStage0(gfx::Device& d, gfx::TextureOp colourOp, uint32_t colourArg1, gfx::TextureOp alphaOp,
               uint32_t alphaArg1) {
  d.SetTextureStageState(0, StageState::ColorOp, uint32_t(colourOp));
  d.SetTextureStageState(0, StageState::ColorArg1, colourArg1);
  d.SetTextureStageState(0, StageState::AlphaOp, uint32_t(alphaOp));
  d.SetTextureStageState(0, StageState::AlphaArg1, alphaArg1);
}

// Seconds of the wall clock within a 1000-second cycle: the placement markers pulse by it.
double PulseClock() {
  const auto now = std::chrono::system_clock::now().time_since_epoch();
  const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(now).count();
  return double((ms / 1000) % 1000) + double(ms % 1000) / 1000.0;
}

}  // namespace

// ---- device objects and layout ----

gfx::Device* DS_2D_Light::Device() const { return context_ ? &context_->device : nullptr; }

void DS_2D_Light::OnCreateDevice(const DS_RenderContext& context) {
  context_ = &context;
  gfx::Device& d = context.device;
  MakeQuad(d, pictureQuad);
  if (DX_V::PT* v = pictureQuad.Lock()) {
    const float uv[4][2] = {{0, 1}, {0, 0}, {1, 1}, {1, 0}};
    for (int k = 0; k < 4; ++k) v[k] = {0, 0, 0, uv[k][0], uv[k][1]};
    pictureQuad.Unlock();
  }
  BindPicture();
  PlacementQuad full;
  MakeFullScreenQuad(d, full);
  for (auto& bar : marginBars) SetQuadTPC(d, bar, 0xFF000000u, full);
  static constexpr int kSpriteTextureNumbers[5] = {54, 55, 56, 57, 61};
  for (int i = 0; i < 5; ++i)
    spriteTextures[i] = context.cache.GetSharedTexture(kSpriteTextureNumbers[i]);
}

TextureInfo DS_2D_Light::ImageOf(const DS_ImageFileLink& link) const {
  TextureInfo info;
  if (!context_) return info;
  const ImageFrames& set = context_->resources.GetImageFrames(link);
  if (!set.frames.empty()) {
    info.texture = std::static_pointer_cast<gfx::Texture>(set.frames.front());
    info.width = set.imageWidth;
    info.height = set.imageHeight;
    info.aspect = set.aspect;
  }
  return info;
}

void DS_2D_Light::BindPicture() {
  const TextureInfo info = ImageOf(picture);
  pictureQuad.image = info;
  if (DX_V::PT* v = pictureQuad.Lock()) {
    const float w = float(info.width), h = float(info.height);
    const float corners[4][2] = {{0, h}, {0, 0}, {w, h}, {w, 0}};
    for (int k = 0; k < 4; ++k) {
      v[k].x = corners[k][0];
      v[k].y = corners[k][1];
      v[k].z = 0;
    }
    pictureQuad.Unlock();
  }
}

void DS_2D_Light::RebindPicture() {
  BindPicture();
  Resize(screenWidth, screenHeight);
}

void DS_2D_Light::OnResetDevice() {
  if (gfx::Device* d = Device()) {
    d->SetRenderState(RenderState::ZEnable, 0);
    d->SetRenderState(RenderState::ZWriteEnable, 0);
    d->SetRenderState(RenderState::Lighting, 0);
    d->SetSamplerState(0, gfx::SamplerState::MinFilter, uint32_t(gfx::TexFilter::Linear));
    d->SetSamplerState(0, gfx::SamplerState::MagFilter, uint32_t(gfx::TexFilter::Linear));
    d->SetSamplerState(0, gfx::SamplerState::AddressU, uint32_t(gfx::TexAddress::Mirror));
    d->SetSamplerState(0, gfx::SamplerState::AddressV, uint32_t(gfx::TexAddress::Mirror));
    d->SetTextureStageState(0, StageState::TexCoordIndex, 0);
    d->SetTextureStageState(1, StageState::TexCoordIndex, 1);
    d->SetTextureStageState(0, StageState::ColorOp, uint32_t(gfx::TextureOp::SelectArg1));
    d->SetTextureStageState(0, StageState::ColorArg1, gfx::ta::kTexture);
    d->SetTextureStageState(0, StageState::ColorArg2, gfx::ta::kDiffuse);
    d->SetTextureStageState(1, StageState::ColorOp, uint32_t(gfx::TextureOp::Disable));
    d->SetRenderState(RenderState::SrcBlend, uint32_t(gfx::Blend::SrcAlpha));
    d->SetRenderState(RenderState::DestBlend, uint32_t(gfx::Blend::InvSrcAlpha));
  }
  if (context_) context_->resources.OnResetDevice();
}

void DS_2D_Light::OnLostDevice() {
  capture.Release();
  sceneCopy_.reset();
  if (context_) context_->resources.OnLostDevice();
}

void DS_2D_Light::LayoutQuad(PlacementQuad quad, bool stretched) const {
  const float w = float(screenWidth), h = float(screenHeight);
  if (stretched)
    SetRect(quad, 0, 0, w, h);
  else
    FitQuadToImage(quad, pictureQuad.image, w, h);
  if (context_) ScaleQuadToBackBuffer(context_->device, quad, w, h);
}

void DS_2D_Light::ApplyPlacementCamera(const PlacementQuad quad, bool stretched) {
  gfx::Device* d = Device();
  if (!d) return;
  SetupPlacementCamera(*d, &placement_, float(screenWidth), float(screenHeight), quad,
                       float(PictureWidth()), float(PictureHeight()), stretched);
  view_ = d->GetTransform(gfx::TransformType::View);
  projection_ = d->GetTransform(gfx::TransformType::Projection);
}

void DS_2D_Light::UsePlacementCamera(gfx::Device& d, const math::Matrix& objectWorld) const {
  d.SetTransform(gfx::TransformType::View, view_);
  d.SetTransform(gfx::TransformType::Projection, projection_);
  d.SetTransform(gfx::TransformType::World, objectWorld * placement_);
}

void DS_2D_Light::UsePlacementCameraAtTexelCentres(gfx::Device& d,
                                                    const math::Matrix& objectWorld) const {
  UsePlacementCamera(d, objectWorld);
  // The camera spans the screen's size; a pixel of the target is this much of it.
  const gfx::SurfacePtr target = d.GetRenderTarget(0);
  if (!target || screenWidth <= 0 || screenHeight <= 0) return;
  const float halfX = 0.5f * float(screenWidth) / float(target->Width());
  const float halfY = 0.5f * float(screenHeight) / float(target->Height());
  d.SetTransform(gfx::TransformType::World,
                 objectWorld * placement_ * math::Translation(-halfX, -halfY, 0));
}

void DS_2D_Light::PictureOnTarget(float* x0, float* y0, float* x1, float* y1) const {
  PlacementQuad quad;
  LayoutQuad(quad, capturing_ || stretch);
  *x0 = quad[0];
  *y0 = quad[6];
  *x1 = quad[15];
  *y1 = quad[11];
}

gfx::Rect DS_2D_Light::TargetPixels(const UvRect& area) const {
  gfx::Device* d = Device();
  const gfx::SurfacePtr target = d ? d->GetRenderTarget(0) : nullptr;
  if (!target || area.Empty()) return {};
  float x0, y0, x1, y1;
  PictureOnTarget(&x0, &y0, &x1, &y1);
  const float w = x1 - x0, h = y1 - y0;
  auto clamp = [](float v, uint32_t limit) {
    return int32_t(std::clamp(v, 0.0f, float(limit)));
  };
  return {clamp(std::floor(x0 + area.u0 * w), target->Width()),
          clamp(std::floor(y0 + area.v0 * h), target->Height()),
          clamp(std::ceil(x0 + area.u1 * w), target->Width()),
          clamp(std::ceil(y0 + area.v1 * h), target->Height())};
}

DS_2D_Light::BarThickness DS_2D_Light::PlaceMarginBars(DS_SimpleMesh<DX_V::TPC> (&bars)[4],
                                                       const PlacementQuad quad) {
  const float left = quad[0], top = quad[6], bottom = quad[11], right = quad[15];
  const int l = Trunc(left) > 0 ? Trunc(left) + 1 : 0;
  const int t = Trunc(top) > 0 ? Trunc(top) + 1 : 0;
  const float barHeight = float(Trunc(bottom - top));
  const float barWidth = float(Trunc(right - left));
  MoveBar(bars[0], 0, 0, float(l), barHeight);
  MoveBar(bars[1], right, 0, right + float(l), barHeight);
  MoveBar(bars[2], 0, 0, barWidth, float(t));
  MoveBar(bars[3], 0, bottom, barWidth, bottom + float(t));
  return {l, t};
}

void DS_2D_Light::Resize(int width, int height) {
  screenWidth = width;
  screenHeight = height;
  // Nothing to lay out before the slide gives a size.
  if (width <= 0 || height <= 0) return;
  PlacementQuad quad;
  LayoutQuad(quad, stretch);
  PlaceMarginBars(marginBars, quad);
  ApplyPlacementCamera(quad, stretch);
  // Constructors place their objects in the fitted picture whatever the stretch setting says.
  DS_ViewRecord& view = ViewRecord();
  LayoutQuad(view.backgroundQuad, false);
  const gfx::SurfaceDesc bb = context_ ? GetBackBufferDesc(context_->device) : gfx::SurfaceDesc{};
  view.pixelScaleX = float(bb.width) / float(width);
  view.pixelScaleY = float(bb.height) / float(height);
  view.referenceWidth = int(PictureWidth());
  view.referenceHeight = int(PictureHeight());
}

void DS_2D_Light::SetStretch(bool flag) {
  stretch = flag;
  Resize(screenWidth, screenHeight);
}

// ---- the slide's frame ----

void DS_2D_Light::DrawBackground() {
  gfx::Device* d = Device();
  if (!d) return;
  // A picture that did not load leaves its place black.
  if (!pictureQuad.image.texture) {
    d->Clear(gfx::clear::kTarget, 0xFF000000u, 1.0f, 0);
    return;
  }
  UsePlacementCameraAtTexelCentres(*d, pictureQuad.world);
  d->SetTexture(0, pictureQuad.image.texture);
  d->SetVertexShader(nullptr);
  // A picture landing texel for pixel reads the same through point sampling, which a software
  // renderer does in half the time of linear filtering.
  using gfx::SamplerState;
  const bool exact = PictureLandsTexelForPixel();
  const uint32_t filters[2] = {d->GetSamplerState(0, SamplerState::MinFilter),
                               d->GetSamplerState(0, SamplerState::MagFilter)};
  if (exact) {
    d->SetSamplerState(0, SamplerState::MinFilter, uint32_t(gfx::TexFilter::Point));
    d->SetSamplerState(0, SamplerState::MagFilter, uint32_t(gfx::TexFilter::Point));
  }
  pictureQuad.Draw(*d);
  if (exact) {
    d->SetSamplerState(0, SamplerState::MinFilter, filters[0]);
    d->SetSamplerState(0, SamplerState::MagFilter, filters[1]);
  }
}

bool DS_2D_Light::PictureLandsTexelForPixel() const {
  const TextureInfo& image = pictureQuad.image;
  gfx::Rect pixels;
  return image.texture && image.texture->Width() == image.width &&
         image.texture->Height() == image.height && PictureOnWholePixels(&pixels) &&
         uint32_t(pixels.Width()) == image.width && uint32_t(pixels.Height()) == image.height;
}

bool DS_2D_Light::PictureOnWholePixels(gfx::Rect* pixels) const {
  if (!(pictureQuad.world == math::Identity())) return false;
  float edges[4];
  PictureOnTarget(&edges[0], &edges[1], &edges[2], &edges[3]);
  int32_t whole[4];
  for (int i = 0; i < 4; ++i) {
    whole[i] = int32_t(std::lround(edges[i]));
    if (std::fabs(edges[i] - float(whole[i])) >= 1e-3f) return false;
  }
  *pixels = {whole[0], whole[1], whole[2], whole[3]};
  return !pixels->Empty();
}

void DS_2D_Light::DrawFinal() {
  gfx::Device* d = Device();
  if (!d || stretch) return;
  d->SetTextureStageState(0, StageState::ColorArg1, gfx::ta::kDiffuse);
  d->SetTextureStageState(0, StageState::AlphaArg1, gfx::ta::kDiffuse);
  d->SetVertexShader(nullptr);
  for (const auto& bar : marginBars) bar.Draw(*d);
  d->SetTextureStageState(0, StageState::ColorArg1, gfx::ta::kTexture);
  d->SetTextureStageState(0, StageState::AlphaArg1, gfx::ta::kTexture);
}

void DS_2D_Light::DrawColourQuad(const DS_SimpleMesh<DX_V::TPC>& mesh) {
  gfx::Device* d = Device();
  if (!d) return;
  d->SetRenderState(RenderState::AlphaBlendEnable, 1);
  d->SetTextureStageState(0, StageState::ColorArg1, gfx::ta::kDiffuse);
  d->SetTextureStageState(0, StageState::AlphaArg1, gfx::ta::kDiffuse);
  d->SetVertexShader(nullptr);
  mesh.Draw(*d);
  d->SetTextureStageState(0, StageState::ColorArg1, gfx::ta::kTexture);
  d->SetTextureStageState(0, StageState::AlphaArg1, gfx::ta::kTexture);
}

void DS_2D_Light::DrawTexturedQuad(const DS_TexturedQuad& mesh) {
  gfx::Device* d = Device();
  if (!d) return;
  d->SetRenderState(RenderState::AlphaBlendEnable, 1);
  d->SetRenderState(RenderState::SrcBlend, uint32_t(gfx::Blend::SrcAlpha));
  d->SetRenderState(RenderState::DestBlend, uint32_t(gfx::Blend::InvSrcAlpha));
  d->SetRenderState(RenderState::ZEnable, 0);
  d->SetTextureStageState(0, StageState::AlphaOp, uint32_t(gfx::TextureOp::Modulate));
  d->SetTextureStageState(0, StageState::AlphaArg1, gfx::ta::kTexture);
  d->SetTextureStageState(0, StageState::AlphaArg2, gfx::ta::kDiffuse);
  d->SetTexture(0, mesh.texture);
  d->SetVertexShader(nullptr);
  mesh.Draw(*d);
  d->SetTextureStageState(0, StageState::AlphaOp, uint32_t(gfx::TextureOp::SelectArg1));
}

// ---- scene capture ----

void DS_2D_Light::BeginSceneCapture() {
  if (!capture.current && context_) {
    const gfx::SurfaceDesc bb = GetBackBufferDesc(context_->device);
    capture.Create(context_->device, int32_t(bb.width), int32_t(bb.height));
  }
  // Without capture targets (none could be made) everything draws straight to the screen.
  if (!capture.current) return;
  capture.Begin(capture.current);
  capturing_ = true;
  PlacementQuad quad;
  LayoutQuad(quad, true);
  ApplyPlacementCamera(quad, true);
}

gfx::TexturePtr DS_2D_Light::EndSceneCapture(bool clear) {
  if (capturing_) {
    PlacementQuad quad;
    LayoutQuad(quad, stretch);
    ApplyPlacementCamera(quad, stretch);
    capture.End();
    capturing_ = false;
  }
  gfx::Device* d = Device();
  if (clear && d) d->Clear(gfx::clear::kTarget | gfx::clear::kZBuffer, 0xFF000000u, 1.0f, 0);
  return capture.current;
}

void DS_2D_Light::DrawObjects(const std::vector<CountedRef<DS_ABObj>>& objects) {
  brushCopiesAllowed_ = drewObjects_ ? 1 : 0;
  drewObjects_ = true;
  sceneTexture = pictureQuad.image.texture;
  for (auto it = objects.rbegin(); it != objects.rend(); ++it) {
    DS_ABObj* object = it->get();
    if (!object) continue;
    if (object->NeedsSceneCopy()) sceneTexture = CopyOfScene(object->SceneReadRect());
    object->Render(*this);
    sceneTexture = pictureQuad.image.texture;
  }
}

gfx::TexturePtr DS_2D_Light::CopyOfScene(const UvRect& read) {
  gfx::Device* d = Device();
  if (!d || read.Empty()) return pictureQuad.image.texture;
  // The copy covers the picture's rectangle texel for pixel, so picture coordinates address it.
  float x0, y0, x1, y1;
  PictureOnTarget(&x0, &y0, &x1, &y1);
  const auto width = uint32_t(std::max(1L, std::lround(x1 - x0)));
  const auto height = uint32_t(std::max(1L, std::lround(y1 - y0)));
  if (!sceneCopy_ || sceneCopy_->Width() != width || sceneCopy_->Height() != height)
    sceneCopy_ = d->CreateTexture(width, height, 1, gfx::usage::kRenderTarget,
                                  gfx::Format::A8R8G8B8, gfx::Pool::Default);
  if (!sceneCopy_) return pictureQuad.image.texture;
  // One pixel more on each side for the reader's linear filtering.
  const gfx::SurfacePtr target = d->GetRenderTarget(0);
  const gfx::Rect inner = TargetPixels(read);
  const int32_t left = int32_t(std::lround(x0)), top = int32_t(std::lround(y0));
  gfx::Rect from{std::max({inner.left - 1, 0, left}), std::max({inner.top - 1, 0, top}),
                 std::min({inner.right + 1, int32_t(target->Width()), left + int32_t(width)}),
                 std::min({inner.bottom + 1, int32_t(target->Height()), top + int32_t(height)})};
  if (from.Empty()) return sceneCopy_;
  const gfx::Rect to{from.left - left, from.top - top, from.right - left, from.bottom - top};
  d->StretchRect(target, &from, sceneCopy_->GetSurfaceLevel(0), &to, gfx::TexFilter::Point);
  return sceneCopy_;
}

bool DS_2D_Light::TexelForPixelPays() const {
  const gfx::Device* d = Device();
  gfx::Rect pixels;
  return d && d->Software() && PictureOnWholePixels(&pixels);
}

gfx::TexturePtr DS_2D_Light::BrushOnPixels(const gfx::TexturePtr& brush,
                                           const std::vector<UvRect>& bands) {
  gfx::Device* d = Device();
  gfx::Rect picture;
  if (!brush || !d || !d->Software() || !PictureOnWholePixels(&picture)) return nullptr;
  const auto width = uint32_t(picture.Width()), height = uint32_t(picture.Height());
  // Linear filtering reads level 0 only where the brush is magnified; the brush's alpha is in
  // its only byte or its last.
  const gfx::Format format = brush->GetFormat();
  if (brush->Width() > width || brush->Height() > height ||
      (format != gfx::Format::A8 && format != gfx::Format::A8R8G8B8))
    return nullptr;
  // Sheets hold the picture's size; brushes gone free their places only all together.
  const bool gone = std::any_of(brushesPlaced_.begin(), brushesPlaced_.end(),
                                [](const BrushPlaced& p) { return p.brush.expired(); });
  if (gone || (!brushSheets_.empty() && (brushSheets_[0].texture->Width() != width ||
                                         brushSheets_[0].texture->Height() != height))) {
    brushSheets_.clear();
    brushesPlaced_.clear();
  }
  for (const BrushPlaced& p : brushesPlaced_)
    if (p.key == brush.get()) return brushSheets_[p.sheet].texture;
  if (brushCopiesAllowed_ <= 0) return nullptr;

  // The bands' pixels, relative to the picture.
  std::vector<gfx::Rect> rects;
  for (const UvRect& band : bands) {
    gfx::Rect r = TargetPixels(band);
    r = {std::max(r.left - picture.left, 0), std::max(r.top - picture.top, 0),
         std::min(r.right - picture.left, picture.Width()),
         std::min(r.bottom - picture.top, picture.Height())};
    if (!r.Empty()) rects.push_back(r);
  }
  if (rects.empty()) return nullptr;
  constexpr uint32_t kStrip = 64;  // rows made and sent at a time
  // A brush shares a sheet with others only some pixels apart, so an effect reading a little
  // beyond its own pixels still finds nothing painted there.
  constexpr int32_t kApart = 16;
  auto apart = [&](const BrushSheet& sheet) {
    for (const gfx::Rect& a : rects)
      for (const gfx::Rect& b : sheet.taken)
        if (a.left < b.right + kApart && b.left < a.right + kApart && a.top < b.bottom + kApart &&
            b.top < a.bottom + kApart)
          return false;
    return true;
  };
  size_t s = 0;
  while (s < brushSheets_.size() && !apart(brushSheets_[s])) ++s;
  if (s == brushSheets_.size()) {
    gfx::TexturePtr texture =
        d->CreateTexture(width, height, 1, gfx::usage::kNone, gfx::Format::A8, gfx::Pool::Managed);
    if (!texture) return nullptr;
    // Nothing painted yet, a strip at a time (a screen-sized buffer costs more to fault in).
    const std::vector<uint8_t> zeros(size_t(width) * kStrip, 0);
    for (uint32_t top = 0; top < height; top += kStrip)
      texture->WriteRect(0, {0, top, width, std::min(height, top + kStrip)}, zeros.data());
    brushSheets_.push_back({std::move(texture), {}});
  }
  BrushSheet& sheet = brushSheets_[s];

  // The brush's alpha scaled to the picture's pixels as GL filters it, a strip of rows at a time.
  const gfx::Image level = brush->ReadLevel(0);
  const uint32_t bytes = gfx::TexelBytes(level.format);
  std::vector<uint8_t> alpha(size_t(level.width) * level.height * 4, 0);
  for (size_t i = 0; i < size_t(level.width) * level.height; ++i)
    alpha[i * 4 + 3] = level.levels[0][i * bytes + bytes - 1];
  gfx::LinearScaler scaler;
  std::vector<uint8_t> strip(size_t(width) * kStrip * 4), texels;
  for (const gfx::Rect& r : rects) {
    const uint32_t left = uint32_t(r.left), columns = uint32_t(r.Width());
    for (uint32_t top = uint32_t(r.top); top < uint32_t(r.bottom); top += kStrip) {
      const uint32_t rows = std::min(kStrip, uint32_t(r.bottom) - top);
      scaler.Scale(alpha.data(), level.width, level.height, strip.data(), width, height, top, rows);
      texels.resize(size_t(columns) * rows);
      for (uint32_t y = 0; y < rows; ++y) {
        const uint8_t* in = strip.data() + (size_t(y) * width + left) * 4 + 3;
        for (uint32_t x = 0; x < columns; ++x) texels[size_t(y) * columns + x] = in[size_t(x) * 4];
      }
      sheet.texture->WriteRect(0, {left, top, left + columns, top + rows}, texels.data());
    }
  }
  sheet.taken.insert(sheet.taken.end(), rects.begin(), rects.end());
  brushesPlaced_.push_back({brush, brush.get(), s});
  --brushCopiesAllowed_;
  return sheet.texture;
}

// ---- render services ----

void DS_2D_Light::DrawSpriteArray(const DS_SpriteArrayObj& array) {
  gfx::Device* d = Device();
  const gfx::TexturePtr texture = array.CurrentTexture();
  // An array whose image did not load, or that has no sprites, draws nothing.
  if (!d || !texture || !array.vertexBuffer) return;
  UsePlacementCamera(*d, array.world);
  d->SetRenderState(RenderState::CullMode, uint32_t(gfx::Cull::None));
  d->SetRenderState(RenderState::AlphaBlendEnable, 1);
  SetStage0(*d, gfx::TextureOp::Modulate, gfx::ta::kTexture, gfx::TextureOp::Modulate,
            gfx::ta::kTexture);
  d->SetTextureStageState(0, StageState::ColorArg2, gfx::ta::kDiffuse);
  d->SetTextureStageState(0, StageState::AlphaArg2, gfx::ta::kDiffuse);
  const int32_t blend = array.properties->blend.value;
  const bool additive = !array.overlay && blend != 0;
  d->SetRenderState(RenderState::DestBlend,
                    uint32_t(additive ? gfx::Blend::One : gfx::Blend::InvSrcAlpha));
  d->SetTexture(0, texture);
  array.DrawIndexed(*d);
  if (array.overlay) {
    // The overlay keeps its own colours; only the sprites' alpha carries over.
    d->SetTextureStageState(0, StageState::ColorOp, uint32_t(gfx::TextureOp::SelectArg1));
    d->SetTexture(0, array.overlay);
    if (blend == 1) d->SetRenderState(RenderState::DestBlend, uint32_t(gfx::Blend::One));
    array.DrawIndexed(*d);
  }
  d->SetRenderState(RenderState::AlphaBlendEnable, 0);
  d->SetRenderState(RenderState::DestBlend, uint32_t(gfx::Blend::InvSrcAlpha));
  d->SetTextureStageState(0, StageState::ColorOp, uint32_t(gfx::TextureOp::Modulate));
}

void DS_2D_Light::DrawPointSprites(const DS_SimpleMesh<DX_V::PC>& mesh, int textureSet,
                                   bool fullAlpha) {
  gfx::Device* d = Device();
  if (!d || !mesh.vertexBuffer) return;
  UsePlacementCamera(*d, mesh.world);
  d->SetVertexShader(nullptr);
  if (textureSet == 0) DrawVertexColoured(*d, mesh);
  d->SetFVF(DX_V::PC::kFVF);
  d->SetStreamSource(0, mesh.vertexBuffer, 0, sizeof(DX_V::PC));
  d->SetRenderState(RenderState::CullMode, uint32_t(gfx::Cull::None));
  d->SetRenderState(RenderState::AlphaBlendEnable, 1);
  d->SetRenderState(RenderState::ZEnable, 0);
  SetStage0(*d, gfx::TextureOp::SelectArg1, gfx::ta::kTexture, gfx::TextureOp::Modulate,
            gfx::ta::kTexture);
  d->SetTextureStageState(0, StageState::AlphaArg2, gfx::ta::kTFactor);
  d->SetRenderState(RenderState::PointSpriteEnable, 1);
  d->SetRenderState(RenderState::PointScaleEnable, 0);
  d->SetRenderState(RenderState::PointSize, gfx::FloatBits(60.0f));
  const double t = PulseClock();
  uint32_t alpha = 255;
  if (textureSet == 0) {
    const double s = std::sin(5 * t);
    alpha = uint32_t(int(207 * s * s + 48) / 3 + 80);
  } else if (!fullAlpha) {
    const double s = std::sin(2.5 * t);
    alpha = uint32_t(207 * s * s + 48);
  }
  d->SetRenderState(RenderState::TextureFactor, alpha << 24 | 0xFFFFFFu);
  if (textureSet == 0) {
    d->SetTexture(0, spriteTextures[4]);
    d->DrawPrimitive(gfx::PrimitiveType::PointList, 0, 4);
  } else {
    // One marker per corner: left-top, right-top, right-bottom, left-bottom.
    const int vertexOf[4] = {1, 3, 2, 0};
    for (int i = 0; i < 4; ++i) {
      d->SetTexture(0, spriteTextures[i]);
      d->DrawPrimitive(gfx::PrimitiveType::PointList, uint32_t(vertexOf[i]), 1);
    }
  }
  d->SetTextureStageState(0, StageState::ColorArg2, gfx::ta::kDiffuse);
  d->SetTextureStageState(0, StageState::AlphaArg2, gfx::ta::kDiffuse);
  d->SetRenderState(RenderState::AlphaBlendEnable, 0);
}

void DS_2D_Light::DrawVertexColoured(gfx::Device& d, const DS_SimpleMesh<DX_V::PC>& mesh) const {
  d.SetRenderState(RenderState::AlphaBlendEnable, 1);
  d.SetTextureStageState(0, StageState::ColorArg1, gfx::ta::kDiffuse);
  d.SetTextureStageState(0, StageState::AlphaArg1, gfx::ta::kDiffuse);
  mesh.Draw(d);
  d.SetTextureStageState(0, StageState::ColorArg1, gfx::ta::kTexture);
  d.SetTextureStageState(0, StageState::AlphaArg1, gfx::ta::kTexture);
}

void DS_2D_Light::DrawWithEffect(const DS_SimpleMesh<DX_V::PT>& mesh, gfx::Effect& effect,
                                 const std::vector<UvRect>& areas) {
  gfx::Device* d = Device();
  if (!d) return;
  // Areas given top to bottom may share the row of pixels where they meet: it is drawn once,
  // with the upper area, since a blending pass drawn twice would blend twice.
  std::vector<gfx::Rect> pixels;
  for (const UvRect& area : areas) {
    gfx::Rect r = TargetPixels(area);
    if (!pixels.empty()) r.top = std::max(r.top, pixels.back().bottom);
    if (!r.Empty()) pixels.push_back(r);
  }
  if (pixels.empty()) return;
  // Texel centres: where the effect leaves the picture in place it copies it exactly.
  UsePlacementCameraAtTexelCentres(*d, mesh.world);
  // Fixed-function vertex processing unless a pass brings its own vertex program.
  d->SetVertexShader(nullptr);
  d->SetRenderState(RenderState::ScissorTestEnable, 1);
  const uint32_t passes = effect.Begin();
  for (uint32_t p = 0; p < passes; ++p) {
    if (!effect.BeginPass(p)) continue;
    for (const gfx::Rect& r : pixels) {
      d->SetScissorRect(r);
      mesh.Draw(*d);
    }
    effect.EndPass();
  }
  effect.End();
  d->SetRenderState(RenderState::ScissorTestEnable, 0);
}

void DS_2D_Light::DrawMeshList(const DS_MeshPart& part) {
  gfx::Device* d = Device();
  if (!d) return;
  UsePlacementCamera(*d, math::Identity());
  d->SetRenderState(RenderState::AlphaBlendEnable, part.doubleSided ? 1 : 0);
  d->SetTexture(0, part.texture);
  // Mirrored frames (cullFlag false) wind the other way; two-sided parts draw the back faces too.
  const int passes = part.doubleSided ? 2 : 1;
  for (int pass = 0; pass < passes; ++pass) {
    for (const DS_Frame* frame : part.instanceFrames) {
      const bool counterClockwise = frame->cullFlag == (pass == 0);
      d->SetTransform(gfx::TransformType::World, frame->world * placement_);
      d->SetRenderState(RenderState::CullMode,
                        uint32_t(counterClockwise ? gfx::Cull::CCW : gfx::Cull::CW));
      part.DrawIndexed(*d);
    }
  }
  d->SetRenderState(RenderState::CullMode, uint32_t(gfx::Cull::None));
  d->SetRenderState(RenderState::AlphaBlendEnable, 0);
}

void DS_2D_Light::DrawMeshListTwoSided(const DS_TexturedMesh& part) {
  gfx::Device* d = Device();
  if (!d) return;
  UsePlacementCamera(*d, math::Identity());
  d->SetRenderState(RenderState::AlphaBlendEnable, 1);
  SetStage0(*d, gfx::TextureOp::SelectArg1, gfx::ta::kTexture, gfx::TextureOp::SelectArg1,
            gfx::ta::kTexture);
  d->SetTexture(0, part.texture);
  for (const DS_Frame* frame : part.children) {
    d->SetTransform(gfx::TransformType::World, frame->world * placement_);
    d->SetRenderState(RenderState::CullMode, uint32_t(gfx::Cull::CCW));
    part.DrawIndexed(*d);
    d->SetRenderState(RenderState::CullMode, uint32_t(gfx::Cull::CW));
    part.DrawIndexed(*d);
  }
  d->SetRenderState(RenderState::CullMode, uint32_t(gfx::Cull::None));
  d->SetRenderState(RenderState::AlphaBlendEnable, 0);
}
