#pragma once
// The remaining sprite kinds: god rays, sparkles, fog, lightning, and single placed pictures
// (the static object and the flower that sways on its base). The particle kinds keep their
// velocity in motion[3] and motion[4], pixels per clock second.
#include "constructors/base_sprite_prop.h"
#include "platform/math/d3dx_math.h"

class DS_GodRayConstructor : public DS_BaseSpriteProp {
 public:
  DS_SCENE_LEVEL(DS_GodRayConstructor, 1)
  DS_GodRayConstructor* Clone() const override { return new DS_GodRayConstructor(*this); }
  // A shaft as tall as the picture at a random x of the region, slanted by rayAngle.
  void InitSprite(DS_Sprite& s) override;
  // Drifts sideways at a speed redrawn now and then, fading in and out.
  void UpdateSprite(DS_Sprite& s) override;

  MediaParamT<uint32_t> rayAngle{80};  // slant of the shafts, degrees; 90 is upright
};

class DS_SparkleConstructor : public DS_BaseSpriteProp {
 public:
  DS_SCENE_LEVEL(DS_SparkleConstructor, 1)
  DS_SparkleConstructor() { spareFlag = true; }
  DS_SparkleConstructor* Clone() const override { return new DS_SparkleConstructor(*this); }
  // A random point of the region, a slow random drift and a random brightness.
  void InitSprite(DS_Sprite& s) override;
  // Drifts and twinkles; a square that grows from d to 2d across as it brightens.
  void UpdateSprite(DS_Sprite& s) override;
};

class DS_FogConstructor : public DS_BaseSpriteProp {
 public:
  DS_SCENE_LEVEL(DS_FogConstructor, 1)
  DS_FogConstructor();
  DS_FogConstructor* Clone() const override { return new DS_FogConstructor(*this); }
  // A random point of the region, a drift within driftX, driftY and a small spin per frame.
  void InitSprite(DS_Sprite& s) override;
  // Drifts with its centre kept in the region, breathes between alphaMin and alphaMax, spins.
  void UpdateSprite(DS_Sprite& s) override;

  float driftX = 40.0f;  // pixels per clock second
  float driftY = 40.0f;
};

class DS_LightingConstructor : public DS_BaseSpriteProp {
 public:
  DS_SCENE_LEVEL(DS_LightingConstructor, 1)
  DS_LightingConstructor();
  DS_LightingConstructor* Clone() const override { return new DS_LightingConstructor(*this); }
  // A dark bolt wholly inside the region, tilted and mirrored at random.
  void InitSprite(DS_Sprite& s) override;
  // Dark, it strikes elsewhere on an odd draw once a clock second; lit, it dims within a sixth
  // of a second unless it flickers up again. The timer holds the clock of the last decision.
  void UpdateSprite(DS_Sprite& s) override;
};

class DS_StatObjConstructor : public DS_BaseSpriteProp {
 public:
  DS_SCENE_LEVEL(DS_StatObjConstructor, 2)
  // A new picture sits at the centre of the background picture the view knows (none without).
  explicit DS_StatObjConstructor(const DS_ViewRecord* view = nullptr);
  DS_StatObjConstructor* Clone() const override { return new DS_StatObjConstructor(*this); }
  // A sprite array that draws its placement with the corner markers.
  DS_ABObj* CreateRenderObject(const DS_RenderContext& context) override;
  // The quad of objectRect's edges.
  void GetPlacementQuad(PlacementQuad quad) const override;
  bool HitTest(float x, float y) const override { return objectRect.Contains(x, y); }
  // The picture at objectRect's centre, turned by rotationAngle; objectRect's edges become the
  // turned picture's bounding box. It never moves afterwards.
  void InitSprite(DS_Sprite& s) override;

  // Bounding box of the placed picture in reference pixels; offsetX, offsetY its centre.
  MediaRectangle objectRect;
  MediaParamT<uint32_t> rotationAngle{0};  // degrees, counter-clockwise on the screen
  math::Matrix objectRotation;
};

class DS_FlowerConstructor : public DS_StatObjConstructor {
 public:
  DS_SCENE_LEVEL(DS_FlowerConstructor, 1)
  using DS_StatObjConstructor::DS_StatObjConstructor;
  DS_FlowerConstructor* Clone() const override { return new DS_FlowerConstructor(*this); }
  // Leans to and fro by up to swayAngle on a sine of the clock, its bottom edge kept in place.
  void UpdateSprite(DS_Sprite& s) override;

  float swayAngle = 1.5f;  // largest lean, degrees
};
