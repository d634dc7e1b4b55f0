#pragma once
// The remaining sprite kinds: god rays, sparkles, fog, lightning, and single placed pictures
// (the static object and the flower that sways on its base).
#include "constructors/base_sprite_prop.h"
#include "platform/math/d3dx_math.h"

class DS_GodRayConstructor : public DS_BaseSpriteProp {
 public:
  DS_SCENE_LEVEL(DS_GodRayConstructor, 1)
  DS_GodRayConstructor* Clone() const override { return new DS_GodRayConstructor(*this); }

  MediaParamT<uint32_t> rayAngle{80};  // slant of the shafts, degrees; 90 is upright
};

class DS_SparkleConstructor : public DS_BaseSpriteProp {
 public:
  DS_SCENE_LEVEL(DS_SparkleConstructor, 1)
  DS_SparkleConstructor() { spareFlag = true; }
  DS_SparkleConstructor* Clone() const override { return new DS_SparkleConstructor(*this); }
};

class DS_FogConstructor : public DS_BaseSpriteProp {
 public:
  DS_SCENE_LEVEL(DS_FogConstructor, 1)
  DS_FogConstructor();
  DS_FogConstructor* Clone() const override { return new DS_FogConstructor(*this); }

  float driftX = 40.0f;  // pixels per clock second
  float driftY = 40.0f;
};

class DS_LightingConstructor : public DS_BaseSpriteProp {
 public:
  DS_SCENE_LEVEL(DS_LightingConstructor, 1)
  DS_LightingConstructor();
  DS_LightingConstructor* Clone() const override { return new DS_LightingConstructor(*this); }
};

class DS_StatObjConstructor : public DS_BaseSpriteProp {
 public:
  DS_SCENE_LEVEL(DS_StatObjConstructor, 2)
  DS_StatObjConstructor();
  DS_StatObjConstructor* Clone() const override { return new DS_StatObjConstructor(*this); }

  // Bounding box of the placed picture in reference pixels; offsetX, offsetY its centre.
  MediaRectangle objectRect;
  MediaParamT<uint32_t> rotationAngle{0};  // degrees, counter-clockwise on the screen
  math::Matrix objectRotation;
};

class DS_FlowerConstructor : public DS_StatObjConstructor {
 public:
  DS_SCENE_LEVEL(DS_FlowerConstructor, 1)
  DS_FlowerConstructor* Clone() const override { return new DS_FlowerConstructor(*this); }

  float swayAngle = 1.5f;  // largest lean, degrees
};
