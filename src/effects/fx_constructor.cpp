#include "effects/fx_constructor.h"

#include <algorithm>

#include "lights/light_2d.h"
#include "render/brush_obj.h"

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

// The bounds of the texels with any alpha in level 0, grown by the texel that linear filtering
// reaches beyond them; empty when nothing is painted. Brushes are A8 (or 32-bit with alpha).
UvRect PaintedArea(const gfx::Texture& brush) {
  const gfx::Image level = brush.ReadLevel(0);
  const uint32_t bytes = gfx::TexelBytes(level.format);
  if (level.empty() || (level.format != gfx::Format::A8 && level.format != gfx::Format::A8R8G8B8))
    return {};
  const uint32_t w = level.width, h = level.height;
  uint32_t x0 = w, y0 = h, x1 = 0, y1 = 0;
  const uint8_t* texels = level.levels[0].data();
  for (uint32_t y = 0; y < h; ++y)
    for (uint32_t x = 0; x < w; ++x)
      if (texels[(size_t(y) * w + x) * bytes + bytes - 1] != 0) {
        x0 = std::min(x0, x), x1 = std::max(x1, x);
        y0 = std::min(y0, y), y1 = std::max(y1, y);
      }
  if (x0 > x1) return {0, 0, 0, 0};
  const UvRect bounds{float(x0) / float(w), float(y0) / float(h), float(x1 + 1) / float(w),
                      float(y1 + 1) / float(h)};
  return bounds.Grown(1.0f / float(w), 1.0f / float(h));
}

}  // namespace

void DS_FX_Constructor::SetMaskTexture(gfx::TexturePtr texture) {
  mask = std::move(texture);
  painted = mask ? PaintedArea(*mask) : UvRect{};
}

void DS_FX_Constructor::DrawThroughEffect(DS_2D_Light& light) {
  effect->SetTexture("Mask", mask);
  effect->SetTexture("Background", *light.SceneTexture());
  // With a scene copy the effect rewrites the painted area from it; without one it blends over
  // the picture where the brush is painted. Outside the brush both leave the frame alone.
  effect->SetTechnique(useScene.value == 0 ? "Main" : "MainFX");
  light.DrawWithEffect(light.PictureQuad(), *effect, painted);
}
