// What every screen effect shares while playing: its render object and the final drawing step.
#include "effects/fx_constructor.h"
#include "lights/light_2d.h"
#include "render/brush_obj.h"

DS_ABObj* DS_FX_Constructor::CreateRenderObject() { return new DS_BrushObj(Clone()); }

void DS_FX_Constructor::DrawThroughEffect(DS_2D_Light& light) {
  effect->SetTexture("Mask", mask);
  effect->SetTexture("Background", *light.SceneTexture());
  // With a scene copy the effect rewrites the whole picture area from it; without one it only
  // blends over the picture where the brush is painted.
  effect->SetTechnique(useScene.value == 0 ? "Main" : "MainFX");
  light.DrawWithEffect(light.PictureQuad(), *effect);
}
