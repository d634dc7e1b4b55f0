#include "effects/fx_constructor.h"

#include <algorithm>
#include <utility>
#include <vector>

#include "document/doc_res_manager.h"
#include "render/render_context.h"

DS_FX_Constructor::DS_FX_Constructor(const DS_FX_Constructor& o)
    : DS_ABObj_Constructor(o),
      speed(o.speed),
      useScene(o.useScene),
      effectLink(o.effectLink),
      brushGuid(o.brushGuid),
      brushName(o.brushName),
      brushFlag(o.brushFlag) {}

void DS_FX_Constructor::Serialize(doc::Archive& ar, uint32_t) {
  doc::Field(ar, "speed", speed, ReadStore::Notify);
  doc::Field(ar, "useScene", useScene);
  doc::GuidField(ar, "brushGuid", brushGuid);
  ar.String("brushName", brushName);
  ar.Bool("brushFlag", brushFlag);
  effectLink.Serialize(ar, "effectLink");
  doc::LevelScope base(ar, DS_ABObj_Constructor::kClassName, DS_ABObj_Constructor::kVersion);
  DS_ABObj_Constructor::Serialize(ar, base.version);
}

// What every screen effect shares while playing: its render object and the final drawing step.
DS_ABObj* DS_FX_Constructor::CreateRenderObject(const DS_RenderContext& context) {
  return new DS_BrushObj(context, Clone());
}

namespace {

struct Painted {
  UvRect bounds;
  std::vector<UvRect> bands;
};

// The bounds of the texels with any alpha in level 0, grown by the texel that linear filtering
// reaches beyond them; empty when nothing is painted. Brushes are A8 (or 32-bit with alpha).
// Where a brush leaves much of its bounds empty (a diagonal stroke, a ring), the bounds are
// also cut into up to four bands of rows, each as wide as its own rows and the next row either
// side reach; otherwise the one band is the bounds.
Painted PaintedArea(const gfx::Texture& brush) {
  const gfx::Image level = brush.ReadLevel(0);
  const uint32_t bytes = gfx::TexelBytes(level.format);
  if (level.empty() || (level.format != gfx::Format::A8 && level.format != gfx::Format::A8R8G8B8))
    return {UvRect{}, {UvRect{}}};
  const uint32_t w = level.width, h = level.height;
  // Each row's first and last painted column (first > last: none).
  std::vector<std::pair<uint32_t, uint32_t>> rows(h, {w, 0});
  uint32_t y0 = h, y1 = 0;
  const uint8_t* texels = level.levels[0].data();
  for (uint32_t y = 0; y < h; ++y)
    for (uint32_t x = 0; x < w; ++x)
      if (texels[(size_t(y) * w + x) * bytes + bytes - 1] != 0) {
        rows[y].first = std::min(rows[y].first, x), rows[y].second = std::max(rows[y].second, x);
        y0 = std::min(y0, y), y1 = std::max(y1, y);
      }
  if (y0 > y1) return {UvRect{0, 0, 0, 0}, {}};
  const float du = 1.0f / float(w), dv = 1.0f / float(h);
  // Columns painted in rows [from, to), in texels grown by the filter's reach.
  auto columns = [&](uint32_t from, uint32_t to, float* u0, float* u1) {
    uint32_t x0 = w, x1 = 0;
    for (uint32_t y = from; y < to; ++y)
      if (rows[y].first <= rows[y].second)
        x0 = std::min(x0, rows[y].first), x1 = std::max(x1, rows[y].second);
    if (x0 > x1) return false;
    *u0 = std::max(0.0f, float(x0) * du - du);
    *u1 = std::min(1.0f, float(x1 + 1) * du + du);
    return true;
  };
  Painted p;
  columns(y0, y1 + 1, &p.bounds.u0, &p.bounds.u1);
  p.bounds.v0 = std::max(0.0f, float(y0) * dv - dv);
  p.bounds.v1 = std::min(1.0f, float(y1 + 1) * dv + dv);
  // Band edges in texel rows; the outer ones take the filter's reach too.
  constexpr uint32_t kBands = 4;
  const uint32_t span = y1 + 1 - y0;
  float area = 0;
  for (uint32_t b = 0; b < kBands && span >= kBands; ++b) {
    const uint32_t from = y0 + span * b / kBands, to = y0 + span * (b + 1) / kBands;
    UvRect band{0, b == 0 ? p.bounds.v0 : float(from) * dv, 0,
                b + 1 == kBands ? p.bounds.v1 : float(to) * dv};
    if (!columns(from == 0 ? 0 : from - 1, std::min(h, to + 1), &band.u0, &band.u1)) continue;
    area += (band.u1 - band.u0) * (band.v1 - band.v0);
    p.bands.push_back(band);
  }
  // Each band is a draw of its own: worth it only for a tenth of the bounds or more.
  const float whole = (p.bounds.u1 - p.bounds.u0) * (p.bounds.v1 - p.bounds.v0);
  if (p.bands.empty() || area > 0.9f * whole) p.bands = {p.bounds};
  return p;
}

}  // namespace

void DS_FX_Constructor::SetMaskTexture(gfx::TexturePtr texture) {
  mask = std::move(texture);
  Painted area = mask ? PaintedArea(*mask) : Painted{UvRect{}, {UvRect{}}};
  painted = area.bounds;
  paintedBands = std::move(area.bands);
}

void DS_FX_Constructor::DrawThroughEffect(DS_ABRender& light) {
  // A brush filtered once to the picture's pixels and read one texel per pixel gives the same
  // frame; a software renderer then spares a filtered fetch at every pixel of the bands.
  const gfx::TexturePtr onPixels = mask && effect->ReadsLinearClamped("Mask")
                                       ? light.BrushOnPixels(mask, paintedBands)
                                       : nullptr;
  effect->SetTexture("Mask", onPixels ? onPixels : mask);
  effect->SetPointSampled("Mask", onPixels != nullptr);
  effect->SetTexture("Background", *light.SceneTexture());
  // With a scene copy the effect rewrites the painted area from it; without one it blends over
  // the picture where the brush is painted. Outside the brush both leave the frame alone.
  const char* exact = useScene.value != 0 && light.TexelForPixelPays() ? TexelForPixelTechnique()
                                                                        : nullptr;
  if (!exact || !effect->SetTechnique(exact))
    effect->SetTechnique(useScene.value == 0 ? "Main" : "MainFX");
  light.DrawWithEffect(light.PictureQuad(), *effect, paintedBands);
}

// ---- the brush object ----

DS_BrushObj::DS_BrushObj(const DS_RenderContext& context, std::unique_ptr<DS_FX_Constructor> copy)
    : effect(std::move(copy)) {
  owner = effect.get();
  DS_DocResManager& manager = context.resources;
  effect->effect = manager.GetEffect(effect->effectLink);
  // A brush the document does not carry leaves the mask empty.
  effect->SetMaskTexture(manager.GetBrushTexture(effect->brushGuid));
}

void DS_BrushObj::Render(DS_ABRender& target) { effect->Apply(target); }

void DS_BrushObj::DrawPlacement(DS_ABRender&, int arg) { effect->PlacementHook(arg); }

void DS_BrushObj::Update(float time) { effect->speed.Advance(time); }

// An effect that could not be made draws nothing: it must not take the scene drawn so far away
// from the screen into a copy that nobody draws back.
bool DS_BrushObj::NeedsSceneCopy() { return effect->effect && effect->useScene.value != 0; }
