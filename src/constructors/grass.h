#pragma once
// Sprites planted on the bottom edge of their region that lean to and fro like grass in the wind.
// A sprite's motion[4] is its phase offset in radians, motion[5] the x of its bottom centre; its
// axisX is a random mirror and its axisY = (lean, 1, 0) a shear redone every frame.
#include "constructors/base_sprite_prop.h"

class DS_GrassConstructor : public DS_BaseSpriteProp {
 public:
  DS_SCENE_LEVEL(DS_GrassConstructor, 1)
  DS_GrassConstructor* Clone() const override { return new DS_GrassConstructor(*this); }
  // Stands the sprite on the region's bottom edge at a random x, with a random phase and mirror.
  void InitSprite(DS_Sprite& s) override;
  // Leans the top sideways by up to swayAngle degrees on a sine of the clock; the bottom edge
  // stays centred on the anchor.
  void UpdateSprite(DS_Sprite& s) override;

  float swayAngle = 3.0f;  // largest lean, degrees
};
