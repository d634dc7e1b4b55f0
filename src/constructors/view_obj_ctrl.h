#pragma once
// Bases of every object constructor: the display name, and the placement in the background
// picture with the object's own scaled clock.
#include <memory>

#include "document/item.h"
#include "params/bindings.h"
#include "params/param_io.h"
#include "platform/math/d3dx_math.h"
#include "render/placement_quad.h"

// Written by the slide's light on every resize, read by every constructor.
struct DS_ViewRecord {
  float backgroundQuad[20];
  float pixelScaleX = 1.0f;
  float pixelScaleY = 1.0f;
  int referenceWidth = 0;   // W: pixel size of the background picture
  int referenceHeight = 0;  // H
  DS_ViewRecord() { DefaultPlacementQuad(backgroundQuad); }
};
DS_ViewRecord& ViewRecord();

class DS_ABObj;
struct DS_RenderContext;
struct DS_Sprite;

class DS_ABObj_Constructor : public DS_IOF_Item {
 public:
  DS_SCENE_LEVEL(DS_ABObj_Constructor, 1)
  DS_ABObj_Constructor() = default;
  DS_ABObj_Constructor(const DS_ABObj_Constructor& o) : DS_IOF_Item(), name(o.name) {}

  // Makes the object's render object when its slide is prepared (owned by the caller). Kinds
  // that have no render object yet draw nothing: the slide skips a null result.
  virtual DS_ABObj* CreateRenderObject(const DS_RenderContext&) { return nullptr; }
  // The render object asks its owner through this hook; nothing answers in the player.
  virtual int RenderObjectHook(DS_ABObj*) { return 0; }

  ds_string name;  // display name, e.g. "Gold fish (animated)"
};

using IOF_Virtual_Reader = IOF_Virtual_ReaderII<DS_ABObj_Constructor>;
template <class T>
using IOF_Virtual_ReaderT = IOF_Virtual_ReaderT_II<T, DS_ABObj_Constructor>;

doc::Registry<DS_ABObj_Constructor>& ConstructorRegistry();
std::unique_ptr<DS_ABObj_Constructor> ReadConstructorItem(doc::Archive& ar, const char* field);

#define DS_REGISTER_CONSTRUCTOR(Class) \
  DS_REGISTER_ITEM(ConstructorRegistry, DS_ABObj_Constructor, Class)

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
