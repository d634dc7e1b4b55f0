#pragma once
// Sprites that all move one way at one speed, each with its own sideways sway (bubbles), and rain:
// falling streaks that flicker and start again elsewhere once faded out. A sprite's motion[0] and
// motion[1] are corrections added to the flow velocity (they carry bounces off a partial region),
// motion[5] its sway factor in [-1, 1]; its timer is the clock of its last sway decision.
#include "constructors/base_sprite_prop.h"
#include "platform/math/d3dx_math.h"

class DS_FlowConstructor : public DS_BaseSpriteProp {
 public:
  DS_SCENE_LEVEL(DS_FlowConstructor, 3)
  DS_FlowConstructor();
  DS_FlowConstructor(const DS_FlowConstructor& o);
  DS_FlowConstructor* Clone() const override { return new DS_FlowConstructor(*this); }
  // A random sway factor and a random place in the region, sized and turned as orientation says.
  void InitSprite(DS_Sprite& s) override;
  // Moves with the flow and its sway. Along an axis the region spans the whole picture, a sprite
  // that has left comes back at the other side; along a partial one it bounces off the edge.
  void UpdateSprite(DS_Sprite& s) override;

  float sway() const { return swayAmount.scaled; }
  float swayFrequency() const { return swayRate.scaled; }  // sway decisions per clock second

  // Degrees counter-clockwise on the screen from +x: 90 moves up, 270 down.
  MediaParamT<uint32_t> flowAngle{0};
  MediaFloat<uint32_t> swayAmount;  // sway = value x 3
  MediaFloat<uint32_t> swayRate;    // swayFrequency = value x 0.25
  float flowSpeed = 0.0f;           // pixels per clock second at scale 1
  // 0 upright, 1 turned to the flow, 2 mirrored when moving left, 3 flipped when moving up.
  MediaParamT<int32_t> orientation{0};
  math::Vec4 direction;  // (flowSpeed, 0, 0) turned by flowRotation
  math::Vec4 across;     // (0, 1, 0) turned by flowRotation
  math::Matrix flowRotation;

 protected:
  // Half extents from the scale, the colour, and the axes for orientations 0 and 1.
  void SizeAndOrient(DS_Sprite& s) const;
  // Sets flowRotation, direction and across for the angle and the current flowSpeed.
  void OnFlowAngle(uint32_t angle);

 private:
  BindingSet angleBinding;
};

class DS_RainConstructor : public DS_FlowConstructor {
 public:
  DS_SCENE_LEVEL(DS_RainConstructor, 1)
  DS_RainConstructor();
  DS_RainConstructor* Clone() const override { return new DS_RainConstructor(*this); }
  // The flow's placement with a random alpha; turned to the flow, the streak stands along it.
  void InitSprite(DS_Sprite& s) override;
  // The flow's movement while fading between alphaMin and alphaMax; faded out, it starts again
  // elsewhere.
  void UpdateSprite(DS_Sprite& s) override;

  math::Matrix streakRotation;  // 3/2 pi about z: stands the streak picture along the fall
};
