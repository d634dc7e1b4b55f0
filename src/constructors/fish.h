#pragma once
// Sprites that swim across their region: fish, birds (with minimum speeds) and ghosts (fading in
// and out, coming back elsewhere). A sprite's motion[3] and motion[4] are its velocity in pixels
// per clock second; its timer is the time of its last speed decision; a negative halfWidth means
// it faces left.
#include "constructors/base_sprite_prop.h"

class DS_FishConstructor : public DS_BaseSpriteProp {
 public:
  DS_SCENE_LEVEL(DS_FishConstructor, 1)
  // A random speed and a random place in the region, sized and facing its way.
  void InitSprite(DS_Sprite& s) override;
  // Swims on; turns round once wholly outside at a side, bounces off the top and bottom, and now
  // and then picks a new speed.
  void UpdateSprite(DS_Sprite& s) override;
  DS_FishConstructor* Clone() const override { return new DS_FishConstructor(*this); }

  float maxSpeedX = 80.0f;  // pixels per clock second
  float maxSpeedY = 50.0f;
};

class DS_BirdConstructor : public DS_FishConstructor {
 public:
  DS_SCENE_LEVEL(DS_BirdConstructor, 1)
  // The fish's movement, but never slower than 70 % of the maximum across, and always gliding
  // downward at 40 % to 100 % of the vertical maximum.
  void UpdateSprite(DS_Sprite& s) override;
  DS_BirdConstructor* Clone() const override { return new DS_BirdConstructor(*this); }
};

class DS_GhostConstructor : public DS_FishConstructor {
 public:
  DS_SCENE_LEVEL(DS_GhostConstructor, 1)
  DS_GhostConstructor();
  // The fish's placement with a random alpha.
  void InitSprite(DS_Sprite& s) override;
  // The fish's movement while fading between alphaMin and alphaMax; faded out, it comes back
  // elsewhere.
  void UpdateSprite(DS_Sprite& s) override;
  DS_GhostConstructor* Clone() const override { return new DS_GhostConstructor(*this); }
};
