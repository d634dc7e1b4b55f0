#pragma once
// Bases of every object constructor: the display name, and the placement in the background
// picture with the object's own scaled clock.
#include <memory>

#include "document/item.h"
#include "params/bindings.h"
#include "params/param_io.h"
#include "platform/math/d3dx_math.h"
#include "render/abobj.h"
#include "render/placement_quad.h"
#include "render/scene_state.h"

// The default placement quad with its corners on the rectangle's edges.
void SetPlacementCorners(PlacementQuad quad, const MediaRectangle& edges);
// A pixel value truncated toward zero; 0 for what no int holds (infinite, NaN, far off).
int32_t TruncatedPixel(float v);

class DS_ABObj;
struct DS_RenderContext;
struct DS_Sprite;

class DS_ABObj_Constructor : public DS_IOF_Item, public DS_RenderObjectOwner {
 public:
  DS_SCENE_LEVEL(DS_ABObj_Constructor, 1)
  DS_ABObj_Constructor() = default;
  DS_ABObj_Constructor(const DS_ABObj_Constructor& o)
      : DS_IOF_Item(), name(o.name), scene_(o.scene_) {}

  // The scene whose view and random sequence this constructor and its copies use from now on.
  // A constructor read from a document plays in none until its slide is prepared: it knows no
  // picture size (W = H = 0) then.
  void PlayIn(DS_SceneState& scene) { scene_ = &scene; }
  const DS_ViewRecord& View() const;
  // The scene's random sequence; only a constructor playing in a scene draws from it.
  DS_Random& Random() const { return scene_->random; }

  // Makes the object's render object when its slide is prepared (owned by the caller). Kinds
  // that have no render object yet draw nothing: the slide skips a null result.
  virtual DS_ABObj* CreateRenderObject(const DS_RenderContext&) { return nullptr; }

  ds_string name;  // display name, e.g. "Gold fish (animated)"

 private:
  DS_SceneState* scene_ = nullptr;
};

class DS_ViewObjCtrl : public DS_ABObj_Constructor {
 public:
  DS_SCENE_LEVEL(DS_ViewObjCtrl, 2)
  DS_ViewObjCtrl();
  DS_ViewObjCtrl(const DS_ViewObjCtrl& o);

  // Called once per frame with the absolute time in seconds.
  void AdvanceClock(float t);
  // Sets the pixel edges from the fractions and the current W, H.
  void PixelsFromFractions();
  float RegionLeft() const;
  float RegionRight() const;
  float RegionTop() const;
  float RegionBottom() const;
  // x drawn in [left, right] first, then y in [top, bottom]; z = 0.
  math::Vec3 RandomPointInRegion() const;
  // Where a sprite is against the region (y grows downward, so "above" means smaller y). The
  // first four need the whole sprite outside; the crossing tests its signed extent.
  bool IsLeftOfRegion(const DS_Sprite& s) const;
  bool IsRightOfRegion(const DS_Sprite& s) const;
  bool IsAboveRegion(const DS_Sprite& s) const;
  bool IsBelowRegion(const DS_Sprite& s) const;
  bool CrossesTop(const DS_Sprite& s) const;
  bool CrossesBottom(const DS_Sprite& s) const;
  bool CrossesRight(const DS_Sprite& s) const;
  virtual void GetPlacementQuad(PlacementQuad quad) const;
  virtual bool HitTest(float, float) const { return false; }

  MediaRectangle placement;
  MediaParamT<uint32_t> speed{50};
  bool spareFlag = false;
  float x0 = 0.0f, x1 = 1.0f, y0 = 0.0f, y1 = 1.0f;
  float frameStep = 0.0f;
  float clock = 0.0f;
  float lastTime = 0.0f;

 private:
  void BindEdges();
  void OnLeft(int32_t v);
  void OnRight(int32_t v);
  void OnTop(int32_t v);
  void OnBottom(int32_t v);
  BindingSet edgeBindings;
};
