#include "render/brush_obj.h"

#include "document/doc_res_manager.h"
#include "render/render_context.h"

DS_BrushObj::DS_BrushObj(const DS_RenderContext& context, std::unique_ptr<DS_FX_Constructor> copy)
    : effect(std::move(copy)) {
  owner = effect.get();
  DS_DocResManager& manager = context.resources;
  effect->effect = std::static_pointer_cast<gfx::Effect>(manager.GetEffect(effect->effectLink));
  // A brush the document does not carry leaves the mask empty.
  effect->SetMaskTexture(
      std::static_pointer_cast<gfx::Texture>(manager.GetBrushTexture(effect->brushGuid)));
}

void DS_BrushObj::Render(DS_2D_Light& target) { effect->Apply(target); }

void DS_BrushObj::DrawPlacement(DS_2D_Light&, int arg) { effect->PlacementHook(arg); }

void DS_BrushObj::Update(float time) { effect->speed.Advance(time); }

// An effect that could not be made draws nothing: it must not take the scene drawn so far away
// from the screen into a copy that nobody draws back.
bool DS_BrushObj::NeedsSceneCopy() { return effect->effect && effect->useScene.value != 0; }
