#pragma once
// Sprites that swim across their region: fish, birds (with minimum speeds) and ghosts (fading in
// and out, coming back elsewhere).
#include "constructors/base_sprite_prop.h"

class DS_FishConstructor : public DS_BaseSpriteProp {
 public:
  DS_SCENE_LEVEL(DS_FishConstructor, 1)
  DS_FishConstructor* Clone() const override { return new DS_FishConstructor(*this); }

  float maxSpeedX = 80.0f;  // pixels per clock second
  float maxSpeedY = 50.0f;
};

class DS_BirdConstructor : public DS_FishConstructor {
 public:
  DS_SCENE_LEVEL(DS_BirdConstructor, 1)
  DS_BirdConstructor* Clone() const override { return new DS_BirdConstructor(*this); }
};

class DS_GhostConstructor : public DS_FishConstructor {
 public:
  DS_SCENE_LEVEL(DS_GhostConstructor, 1)
  DS_GhostConstructor();
  DS_GhostConstructor* Clone() const override { return new DS_GhostConstructor(*this); }
};
