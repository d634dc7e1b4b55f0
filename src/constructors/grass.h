#pragma once
// Sprites planted on the bottom edge of their region that lean to and fro like grass in the wind.
#include "constructors/base_sprite_prop.h"

class DS_GrassConstructor : public DS_BaseSpriteProp {
 public:
  DS_SCENE_LEVEL(DS_GrassConstructor, 1)
  DS_GrassConstructor* Clone() const override { return new DS_GrassConstructor(*this); }

  float swayAngle = 3.0f;  // largest lean, degrees
};
