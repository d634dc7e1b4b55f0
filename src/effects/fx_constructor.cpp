#include "effects/fx_constructor.h"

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

void DS_FX_Constructor::DrawThroughEffect(DS_2D_Light& light) {
  effect->SetTexture("Mask", mask);
  effect->SetTexture("Background", *light.SceneTexture());
  // With a scene copy the effect rewrites the whole picture area from it; without one it only
  // blends over the picture where the brush is painted.
  effect->SetTechnique(useScene.value == 0 ? "Main" : "MainFX");
  light.DrawWithEffect(light.PictureQuad(), *effect);
}
