/*
 * Implements the plain 2D light: it keeps a background picture, lays it on the screen either
 * stretched or fitted between black margin bars, and offers the drawing services that every object
 * of a slide calls. OnCreateDevice must come first, because it stores the render context that
 * Device, Scene and ImageOf rely on, builds the picture quad and the bars, and fetches the sprite
 * textures. Resize and SetStretch recompute the layout, move the bars and publish the view record.
 * RebindPicture, which is registered on the picture's binding, reads the picture again and lays it
 * out again. Each frame runs DrawBackground, then DrawObjects (each object renders through this
 * light's services), then DrawFinal.
 */
#include "lights/light_2d.h"

#include <algorithm>
#include <chrono>
#include <cmath>

#include "document/doc_res_manager.h"
#include "render/render_context.h"

// Reads or writes the colour through the parameter helper with the direct read store, as one
// unsigned long under the given field name.
void LightColourField(doc::Archive& ar, const char* field, MediaColor& colour) {
  doc::ParamField(ar, colour, ReadStore::Direct, [&](uint32_t& v) { ar.ULong(field, v); });
}

// Registers RebindPicture against the picture link's bindings, so the light reads and lays out the
// picture again through that binding.
DS_2D_Light::DS_2D_Light() { pictureBindings.Bind(picture, this, &DS_2D_Light::RebindPicture); }

void DS_2D_Light::Serialize(doc::Archive& ar, uint32_t version) {
  // Version 1 stored no picture: the default link stays.
  if (version >= 2) picture.Serialize(ar, "picture");
}

// Opens this class's level in the archive and serializes under the version that scope carries, so
// a derived light's data ends with the base level; the level closes when the scope ends.
void DS_2D_Light::SerializeLightLevel(doc::Archive& ar) {
  doc::LevelScope base(ar, kClassName, kVersion);
  DS_2D_Light::Serialize(ar, base.version);
}

// The plain 2D light while playing: the picture laid out stretched or fitted with margin bars,
// the render services every object of the slide draws through, and scene capture.
namespace {

using gfx::RenderState;
using gfx::StageState;

// Truncation toward zero of a layout value; a degenerate layout (no picture size) gives 0.
int Trunc(float v) { return std::fabs(v) < 2.0e9f ? static_cast<int>(v) : 0; }

// Rewrites only the x and y of the bar's four vertices, in the same corner order as the picture
// quad; a buffer that fails to lock leaves the bar where it was.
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

// Sets only the first arguments; the second arguments stay as the caller left them.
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
  // Whole seconds mod 1000 plus the millisecond fraction: 1234567 ms gives 234 + 0.567 = 234.567,
  // and the value drops back to 0 every 1000 seconds.
  return double((ms / 1000) % 1000) + double(ms % 1000) / 1000.0;
}

}  // namespace

// ---- device objects and layout ----

gfx::Device* DS_2D_Light::Device() const { return context_ ? &context_->device : nullptr; }

// Dereferences context_ without a check, so it may only be called after OnCreateDevice.
DS_SceneState& DS_2D_Light::Scene() const { return context_->scene; }

// Keeps a pointer to the context, not a copy, so the context must outlive the light.
void DS_2D_Light::OnCreateDevice(const DS_RenderContext& context) {
  context_ = &context;
  gfx::Device& d = context.device;
  layout.SetDevice(&d);
  sceneCapture_.SetDevice(&d);
  MakeQuad(d, pictureQuad);
  if (DX_V::PT* v = pictureQuad.Lock()) {
    // Texture coordinates in strip order: bottom-left, top-left, bottom-right, top-right;
    // BindPicture fills in the positions.
    const float uv[4][2] = {{0, 1}, {0, 0}, {1, 1}, {1, 0}};
    for (int k = 0; k < 4; ++k) v[k] = {0, 0, 0, uv[k][0], uv[k][1]};
    pictureQuad.Unlock();
  }
  // Sizes the quad to the picture now that the resources can be reached through the context.
  BindPicture();
  PlacementQuad full;
  MakeFullScreenQuad(d, full);
  // Every bar starts as an opaque black full-screen quad; Resize moves each one to its real place.
  for (auto& bar : marginBars) SetQuadTPC(d, bar, 0xFF000000u, full);
  // The first four go to the corner markers of DrawPointSprites, and the fifth to the points of
  // marker set 0.
  static constexpr int kSpriteTextureNumbers[5] = {54, 55, 56, 57, 61};
  for (int i = 0; i < 5; ++i)
    spriteTextures[i] = context.cache.GetSharedTexture(kSpriteTextureNumbers[i]);
}

TextureInfo DS_2D_Light::ImageOf(const DS_ImageFileLink& link) const {
  TextureInfo info;
  // Before OnCreateDevice there is no resource manager, so the answer is a zero-sized image with
  // no texture.
  if (!context_) return info;
  const ImageFrames& set = context_->resources.GetImageFrames(link);
  if (!set.frames.empty()) {
    // Only the first frame is taken; later frames of the set are not used here.
    info.texture = set.frames.front();
    info.width = set.imageWidth;
    info.height = set.imageHeight;
    info.aspect = set.aspect;
  }
  return info;
}

void DS_2D_Light::BindPicture() {
  const TextureInfo info = ImageOf(picture);
  pictureQuad.image = info;
  // The quad spans the picture in its own pixels, from (0,0) to (width,height); a missing picture
  // collapses it to a point at the origin.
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
  // The layout depends on the picture size, so the stored screen size is laid out again; with no
  // size stored yet, Resize only records it.
  Resize(screenWidth, screenHeight);
}

void DS_2D_Light::OnResetDevice() {
  if (gfx::Device* d = Device()) {
    // 2D drawing uses no depth test, no depth writes and no lighting.
    d->SetRenderState(RenderState::ZEnable, 0);
    d->SetRenderState(RenderState::ZWriteEnable, 0);
    d->SetRenderState(RenderState::Lighting, 0);
    d->SetSamplerState(0, gfx::SamplerState::MinFilter, uint32_t(gfx::TexFilter::Linear));
    d->SetSamplerState(0, gfx::SamplerState::MagFilter, uint32_t(gfx::TexFilter::Linear));
    // Mirror addressing on both axes, so filtered samples at the picture's edges reflect the
    // picture instead of wrapping to the far side.
    d->SetSamplerState(0, gfx::SamplerState::AddressU, uint32_t(gfx::TexAddress::Mirror));
    d->SetSamplerState(0, gfx::SamplerState::AddressV, uint32_t(gfx::TexAddress::Mirror));
    d->SetTextureStageState(0, StageState::TexCoordIndex, 0);
    d->SetTextureStageState(1, StageState::TexCoordIndex, 1);
    // By default stage 0 outputs the texture colour alone; stage 1 is disabled, so stage 0 is the
    // last stage.
    d->SetTextureStageState(0, StageState::ColorOp, uint32_t(gfx::TextureOp::SelectArg1));
    d->SetTextureStageState(0, StageState::ColorArg1, gfx::ta::kTexture);
    d->SetTextureStageState(0, StageState::ColorArg2, gfx::ta::kDiffuse);
    d->SetTextureStageState(1, StageState::ColorOp, uint32_t(gfx::TextureOp::Disable));
    // Standard alpha blending, used whenever a draw turns blending on.
    d->SetRenderState(RenderState::SrcBlend, uint32_t(gfx::Blend::SrcAlpha));
    d->SetRenderState(RenderState::DestBlend, uint32_t(gfx::Blend::InvSrcAlpha));
  }
  // The document resources are reset after the device states are set.
  if (context_) context_->resources.OnResetDevice();
}

void DS_2D_Light::OnLostDevice() {
  // The capture targets are released before the resources are told that the device is lost.
  sceneCapture_.Release();
  if (context_) context_->resources.OnLostDevice();
}

// Left, top, bottom and right come from entries 0, 6, 11 and 15 of the placement quad. A left edge
// at 80.4 truncates to 80, giving side bars 81 pixels thick; an edge at 0 gives a zero-width bar.
// The side bars run from row 0 down by the truncated height, and the top and bottom bars run from
// column 0 across by the truncated width.
DS_2D_Light::BarThickness DS_2D_Light::PlaceMarginBars(DS_SimpleMesh<DX_V::TPC> (&bars)[4],
                                                       const PlacementQuad quad) {
  const float left = quad[0], top = quad[6], bottom = quad[11], right = quad[15];
  const int l = Trunc(left) > 0 ? Trunc(left) + 1 : 0;
  const int t = Trunc(top) > 0 ? Trunc(top) + 1 : 0;
  const float barHeight = float(Trunc(bottom - top));
  const float barWidth = float(Trunc(right - left));
  MoveBar(bars[0], 0, 0, float(l), barHeight);
  // The right bar starts at the rectangle's right edge and takes the left bar's thickness; the
  // bottom bar likewise starts at the bottom edge and takes the top bar's thickness.
  MoveBar(bars[1], right, 0, right + float(l), barHeight);
  MoveBar(bars[2], 0, 0, barWidth, float(t));
  MoveBar(bars[3], 0, bottom, barWidth, bottom + float(t));
  return {l, t};
}

void DS_2D_Light::Resize(int width, int height) {
  // The size is stored before the check, so a later RebindPicture or SetStretch lays out again
  // with it.
  screenWidth = width;
  screenHeight = height;
  // Nothing to lay out before the slide gives a size.
  if (width <= 0 || height <= 0) return;
  PlacementQuad quad;
  // The bars are placed from the quad as laid out, before ApplyCamera uses that quad.
  layout.LayoutQuad(quad, stretch);
  PlaceMarginBars(marginBars, quad);
  layout.ApplyCamera(quad, stretch);
  // Constructors place their objects in the fitted picture whatever the stretch setting says.
  if (context_) layout.Publish(Scene().view);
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
  // The camera is aligned to texel centres, so an unscaled picture maps each texel onto one pixel.
  layout.UseCameraAtTexelCentres(*d, pictureQuad.world);
  d->SetTexture(0, pictureQuad.image.texture);
  d->SetVertexShader(nullptr);
  // A picture landing texel for pixel reads the same through point sampling, which a software
  // renderer does in half the time of linear filtering.
  using gfx::SamplerState;
  const bool exact = layout.PictureLandsTexelForPixel();
  // The current filters are saved, so point sampling lasts for this draw only and the caller's
  // filters come back afterwards.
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

void DS_2D_Light::DrawFinal() {
  gfx::Device* d = Device();
  // A stretched picture fills the screen, so no bars are drawn.
  if (!d || stretch) return;
  // The bars carry their colour in their vertices, so stage 0 takes diffuse for colour and alpha,
  // then goes back to the texture.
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
  // Blending stays enabled after the call; only the stage arguments are restored.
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
  // Alpha becomes texture alpha times vertex alpha, while colour keeps the current stage setting.
  // AlphaOp returns to SelectArg1 at the end; blending and the disabled depth test stay as set
  // here.
  d->SetTextureStageState(0, StageState::AlphaOp, uint32_t(gfx::TextureOp::Modulate));
  d->SetTextureStageState(0, StageState::AlphaArg1, gfx::ta::kTexture);
  d->SetTextureStageState(0, StageState::AlphaArg2, gfx::ta::kDiffuse);
  d->SetTexture(0, mesh.texture);
  d->SetVertexShader(nullptr);
  mesh.Draw(*d);
  d->SetTextureStageState(0, StageState::AlphaOp, uint32_t(gfx::TextureOp::SelectArg1));
}

// ---- scene capture ----

void DS_2D_Light::BeginSceneCapture() { sceneCapture_.Begin(); }

gfx::TexturePtr DS_2D_Light::EndSceneCapture(bool clear) { return sceneCapture_.End(clear); }

void DS_2D_Light::DrawObjects(const std::vector<CountedRef<DS_ABObj>>& objects) {
  // Starts a new frame of brush sheets before any object can ask for one through BrushOnPixels.
  brushSheets_.BeginFrame();
  sceneTexture = pictureQuad.image.texture;
  // Reverse order: the last object is drawn first, and the first object ends on top.
  for (auto it = objects.rbegin(); it != objects.rend(); ++it) {
    DS_ABObj* object = it->get();
    // Null entries are skipped.
    if (!object) continue;
    // The copy is taken from what has been drawn so far, limited to the rectangle the object
    // reads.
    if (object->NeedsSceneCopy())
      sceneTexture = sceneCapture_.CopyOfScene(object->SceneReadRect(), pictureQuad.image.texture);
    object->Render(*this);
    // Reset after each object, so the next one sees the plain picture unless it asks for its own
    // copy.
    sceneTexture = pictureQuad.image.texture;
  }
}

bool DS_2D_Light::TexelForPixelPays() const {
  const gfx::Device* d = Device();
  gfx::Rect pixels;
  // All three must hold; with no device the answer is false.
  return d && d->GetProfile().filteredFetchesExpensive && layout.PictureOnWholePixels(&pixels);
}

gfx::TexturePtr DS_2D_Light::BrushOnPixels(const gfx::TexturePtr& brush,
                                           const std::vector<UvRect>& bands) {
  gfx::Device* d = Device();
  gfx::Rect picture;
  // If any condition fails the answer is null, and no sheet is made.
  if (!d || !d->GetProfile().filteredFetchesExpensive || !layout.PictureOnWholePixels(&picture))
    return nullptr;
  std::vector<gfx::Rect> pixels;
  // Each band becomes the target pixels it covers, kept in the order given.
  for (const UvRect& band : bands) pixels.push_back(layout.TargetPixels(band));
  return brushSheets_.OnPixels(*d, brush, picture, pixels);
}

// ---- render services ----

void DS_2D_Light::DrawSpriteArray(const DS_SpriteArray& array) {
  gfx::Device* d = Device();
  const gfx::TexturePtr texture = array.CurrentTexture();
  // An array whose image did not load, or that has no sprites, draws nothing.
  if (!d || !texture || !array.vertexBuffer) return;
  // The sprites are placed with the array's own world transform on the picture camera.
  layout.UseCamera(*d, array.world);
  d->SetRenderState(RenderState::CullMode, uint32_t(gfx::Cull::None));
  d->SetRenderState(RenderState::AlphaBlendEnable, 1);
  SetStage0(*d, gfx::TextureOp::Modulate, gfx::ta::kTexture, gfx::TextureOp::Modulate,
            gfx::ta::kTexture);
  d->SetTextureStageState(0, StageState::ColorArg2, gfx::ta::kDiffuse);
  d->SetTextureStageState(0, StageState::AlphaArg2, gfx::ta::kDiffuse);
  // Blend setting 0 keeps normal alpha blending; any other setting without an overlay draws
  // additively, keeping the destination whole.
  const int32_t blend = array.BlendSetting();
  const bool additive = !array.overlay && blend != 0;
  d->SetRenderState(RenderState::DestBlend,
                    uint32_t(additive ? gfx::Blend::One : gfx::Blend::InvSrcAlpha));
  d->SetTexture(0, texture);
  array.DrawIndexed(*d);
  if (array.overlay) {
    // The overlay keeps its own colours; only the sprites' alpha carries over.
    d->SetTextureStageState(0, StageState::ColorOp, uint32_t(gfx::TextureOp::SelectArg1));
    d->SetTexture(0, array.overlay);
    // With an overlay, the first pass stays alpha-blended, and only setting 1 makes the overlay
    // pass additive.
    if (blend == 1) d->SetRenderState(RenderState::DestBlend, uint32_t(gfx::Blend::One));
    array.DrawIndexed(*d);
  }
  // Leaves blending off, the destination blend standard, and stage 0 colour modulating.
  d->SetRenderState(RenderState::AlphaBlendEnable, 0);
  d->SetRenderState(RenderState::DestBlend, uint32_t(gfx::Blend::InvSrcAlpha));
  d->SetTextureStageState(0, StageState::ColorOp, uint32_t(gfx::TextureOp::Modulate));
}

void DS_2D_Light::DrawPointSprites(const DS_SimpleMesh<DX_V::PC>& mesh, int textureSet,
                                   bool fullAlpha) {
  gfx::Device* d = Device();
  // A mesh with no vertex buffer draws nothing.
  if (!d || !mesh.vertexBuffer) return;
  layout.UseCamera(*d, mesh.world);
  d->SetVertexShader(nullptr);
  // Set 0 first draws the quad itself in vertex colours, then the pulsing points over it.
  if (textureSet == 0) DrawVertexColoured(*d, mesh);
  // The stream is set again for the point draws.
  d->SetFVF(DX_V::PC::kFVF);
  d->SetStreamSource(0, mesh.vertexBuffer, 0, sizeof(DX_V::PC));
  d->SetRenderState(RenderState::CullMode, uint32_t(gfx::Cull::None));
  d->SetRenderState(RenderState::AlphaBlendEnable, 1);
  d->SetRenderState(RenderState::ZEnable, 0);
  SetStage0(*d, gfx::TextureOp::SelectArg1, gfx::ta::kTexture, gfx::TextureOp::Modulate,
            gfx::ta::kTexture);
  // The points take their colour from the texture alone, and their alpha from texture alpha times
  // the texture factor set below.
  d->SetTextureStageState(0, StageState::AlphaArg2, gfx::ta::kTFactor);
  d->SetRenderState(RenderState::PointSpriteEnable, 1);
  d->SetRenderState(RenderState::PointScaleEnable, 0);
  // 60-pixel points, not scaled by distance.
  d->SetRenderState(RenderState::PointSize, gfx::FloatBits(60.0f));
  const double t = PulseClock();
  uint32_t alpha = 255;
  if (textureSet == 0) {
    const double s = std::sin(5 * t);
    // s*s runs from 0 to 1, so 207*s*s+48 runs from 48 to 255. Set 0 divides that into 16..85 and
    // adds 80, pulsing between 96 and 165 at twice the frequency of the other sets; fullAlpha
    // keeps the other sets at 255.
    alpha = uint32_t(int(207 * s * s + 48) / 3 + 80);
  } else if (!fullAlpha) {
    const double s = std::sin(2.5 * t);
    alpha = uint32_t(207 * s * s + 48);
  }
  // Alpha goes in the top byte, with white colour.
  d->SetRenderState(RenderState::TextureFactor, alpha << 24 | 0xFFFFFFu);
  if (textureSet == 0) {
    d->SetTexture(0, spriteTextures[4]);
    // Set 0 draws all four vertices with the fifth texture.
    d->DrawPrimitive(gfx::PrimitiveType::PointList, 0, 4);
  } else {
    // One marker per corner: left-top, right-top, right-bottom, left-bottom.
    const int vertexOf[4] = {1, 3, 2, 0};
    // Each corner is its own one-point draw, so it can carry its own texture: texture i goes to
    // vertex vertexOf[i].
    for (int i = 0; i < 4; ++i) {
      d->SetTexture(0, spriteTextures[i]);
      d->DrawPrimitive(gfx::PrimitiveType::PointList, uint32_t(vertexOf[i]), 1);
    }
  }
  d->SetTextureStageState(0, StageState::ColorArg2, gfx::ta::kDiffuse);
  d->SetTextureStageState(0, StageState::AlphaArg2, gfx::ta::kDiffuse);
  d->SetRenderState(RenderState::AlphaBlendEnable, 0);
}

// Relies on the caller for the camera and shader, and leaves blending on.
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
    gfx::Rect r = layout.TargetPixels(area);
    // Clipping is against the last area kept. Rows 0-101 and 100-200 become 0-101 and 101-200; an
    // area wholly covered by the one above becomes empty and is dropped.
    if (!pixels.empty()) r.top = std::max(r.top, pixels.back().bottom);
    if (!r.Empty()) pixels.push_back(r);
  }
  // With no visible area, the effect runs no passes at all.
  if (pixels.empty()) return;
  // Texel centres: where the effect leaves the picture in place it copies it exactly.
  layout.UseCameraAtTexelCentres(*d, mesh.world);
  // Fixed-function vertex processing unless a pass brings its own vertex program.
  d->SetVertexShader(nullptr);
  // Each area becomes a scissor rectangle, so the whole mesh is drawn once per area in each pass,
  // and only pixels inside the areas change.
  d->SetRenderState(RenderState::ScissorTestEnable, 1);
  const uint32_t passes = effect.Begin();
  for (uint32_t p = 0; p < passes; ++p) {
    // A pass that fails to begin is skipped without EndPass.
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
  // The camera gets no world transform of its own; each frame sets the world below.
  layout.UseCamera(*d, math::Identity());
  // Only two-sided parts blend.
  d->SetRenderState(RenderState::AlphaBlendEnable, part.doubleSided ? 1 : 0);
  d->SetTexture(0, part.texture);
  // Mirrored frames (cullFlag false) wind the other way; two-sided parts draw the back faces too.
  const int passes = part.doubleSided ? 2 : 1;
  for (int pass = 0; pass < passes; ++pass) {
    for (const DS_Frame* frame : part.instanceFrames) {
      // In pass 0, a frame with cullFlag true culls counter-clockwise faces and a frame with false
      // culls clockwise ones; pass 1 swaps both, so two passes draw both windings.
      const bool counterClockwise = frame->cullFlag == (pass == 0);
      // The frame's world first, then the layout's placement.
      d->SetTransform(gfx::TransformType::World, frame->world * layout.Placement());
      d->SetRenderState(RenderState::CullMode,
                        uint32_t(counterClockwise ? gfx::Cull::CCW : gfx::Cull::CW));
      part.DrawIndexed(*d);
    }
  }
  // Culling and blending are off afterwards, whatever the part was.
  d->SetRenderState(RenderState::CullMode, uint32_t(gfx::Cull::None));
  d->SetRenderState(RenderState::AlphaBlendEnable, 0);
}

// Unlike DrawMeshList, blending is always on, and each child is drawn under both cull modes with
// no cull flag consulted.
void DS_2D_Light::DrawMeshListTwoSided(const DS_TexturedMesh& part) {
  gfx::Device* d = Device();
  if (!d) return;
  layout.UseCamera(*d, math::Identity());
  d->SetRenderState(RenderState::AlphaBlendEnable, 1);
  // Colour and alpha both come from the texture alone; vertex colour is ignored.
  SetStage0(*d, gfx::TextureOp::SelectArg1, gfx::ta::kTexture, gfx::TextureOp::SelectArg1,
            gfx::ta::kTexture);
  d->SetTexture(0, part.texture);
  for (const DS_Frame* frame : part.children) {
    d->SetTransform(gfx::TransformType::World, frame->world * layout.Placement());
    d->SetRenderState(RenderState::CullMode, uint32_t(gfx::Cull::CCW));
    part.DrawIndexed(*d);
    d->SetRenderState(RenderState::CullMode, uint32_t(gfx::Cull::CW));
    part.DrawIndexed(*d);
  }
  d->SetRenderState(RenderState::CullMode, uint32_t(gfx::Cull::None));
  d->SetRenderState(RenderState::AlphaBlendEnable, 0);
}
