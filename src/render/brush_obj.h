#pragma once
// The render object of every screen effect: it owns the copy of the effect's constructor it was
// made from and draws it through the slide's light.
#include <memory>

#include "effects/fx_constructor.h"
#include "render/abobj.h"

struct DS_RenderContext;

class DS_BrushObj : public DS_ABObj {
 public:
  // Takes the copy and hands it the document's compiled effect and brush texture.
  DS_BrushObj(const DS_RenderContext& context, std::unique_ptr<DS_FX_Constructor> copy);

  void Render(DS_2D_Light& target) override;
  void DrawPlacement(DS_2D_Light& target, int arg) override;
  // Advances the effect's clock; only a forward jump is limited, so time running backwards
  // steps the clock back.
  void Update(float time) override;
  void OnScreenResize() override {}
  bool NeedsSceneCopy() override;

  std::unique_ptr<DS_FX_Constructor> effect;
};
