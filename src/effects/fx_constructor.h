#pragma once
// Screen effects: a compiled effect drawn over the slide's picture through a painted brush, the
// brush kept in the document resources under the effect's GUID.
#include <memory>
#include <vector>

#include "constructors/view_obj_ctrl.h"
#include "document/file_link.h"
#include "document/guid.h"
#include "platform/effect/effect.h"
#include "render/abobj.h"
#include "render/abrender.h"

class DS_FX_Constructor : public DS_ABObj_Constructor {
 public:
  DS_SCENE_LEVEL(DS_FX_Constructor, 1)
  DS_FX_Constructor() = default;
  DS_FX_Constructor(const DS_FX_Constructor& o);

  // A DS_BrushObj drawing a copy of this, with the document's effect and brush.
  DS_ABObj* CreateRenderObject(const DS_RenderContext& context) override;
  // The brush object's placement call lands here; effects have no placement to show.
  virtual void PlacementHook(int) {}
  virtual gfx::TexturePtr* MaskTexture() { return &mask; }
  // Sets this effect's parameters for the frame and draws the picture through it.
  virtual void Apply(DS_ABRender& light) = 0;
  // Also finds where the brush is painted.
  virtual void SetMaskTexture(gfx::TexturePtr texture);
  // The render object owns a private copy of its constructor.
  virtual std::unique_ptr<DS_FX_Constructor> Clone() const = 0;
  // Where the effect reads the scene copy: anywhere in the picture unless the effect knows better.
  virtual UvRect SceneReadRect() const { return {}; }
  // A technique of the effect drawing the same over a scene copy read texel for pixel, cheaper
  // for a software renderer; null when the effect has none. Used when the file has it.
  virtual const char* TexelForPixelTechnique() const { return nullptr; }

  MediaSpeedParam speed{0};          // its elapsed value is the effect's clock
  MediaParamT<int32_t> useScene{0};  // non-zero: draw over a captured copy of the scene
  DS_HLSLEffectFile effectLink;
  Guid brushGuid = Guid::Create();  // key of the brush texture in the document resources
  ds_string brushName;              // kept for the authoring tool
  bool brushFlag = true;            // kept for the authoring tool

  // Set on the render object's copy when it is made; shared with the document resources.
  gfx::TexturePtr mask;
  gfx::EffectPtr effect;
  // The only pixels the effect changes: the brush's painted texels and the reach of its
  // filtering; the whole picture without a brush (the effect then reads no mask).
  UvRect painted;
  // Where the effect draws: the painted rectangle, or bands of it that leave out empty parts.
  std::vector<UvRect> paintedBands{UvRect{}};

 protected:
  // The step every effect ends its Apply with: brush and scene bound, the technique chosen by
  // useScene, the picture quad drawn with every pass inside the painted bands.
  void DrawThroughEffect(DS_ABRender& light);
};

// The render object of every screen effect: it owns the copy of the effect's constructor it was
// made from and draws it through the slide's services.
class DS_BrushObj : public DS_ABObj {
 public:
  // Takes the copy and hands it the document's compiled effect and brush texture.
  DS_BrushObj(const DS_RenderContext& context, std::unique_ptr<DS_FX_Constructor> copy);

  void Render(DS_ABRender& target) override;
  void DrawPlacement(DS_ABRender& target, int arg) override;
  // Advances the effect's clock; only a forward jump is limited, so time running backwards
  // steps the clock back.
  void Update(float time) override;
  void OnScreenResize() override {}
  bool NeedsSceneCopy() override;
  UvRect SceneReadRect() const override { return effect->SceneReadRect(); }

  std::unique_ptr<DS_FX_Constructor> effect;
};
