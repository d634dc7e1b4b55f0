#include "constructors/grass.h"

#include <cmath>

#include "render/sprite.h"

// The grass level's version changes nothing.
void DS_GrassConstructor::Serialize(doc::Archive& ar, uint32_t) {
  ar.Float("swayAngle", swayAngle);
  SerializeSpriteLevel(ar);
}

namespace {
constexpr float kPi = 3.1415927410125732f;
constexpr float kHalfPi = 1.5707963705062866f;
}  // namespace

// Half extents and colour stay as the sprite array made them.
void DS_GrassConstructor::InitSprite(DS_Sprite& s) {
  s.position.x = Random().Range(RegionLeft(), RegionRight());
  s.position.y = RegionBottom() - s.halfHeight;
  s.motion[5] = s.position.x;
  s.motion[4] = Random().Uniform() * kHalfPi;
  s.axisX = {Random().Sign(), 0, 0};
}

void DS_GrassConstructor::UpdateSprite(DS_Sprite& s) {
  const float anchor = s.motion[5], phase = s.motion[4];
  // Without a picture size there is no place along the picture to shift the phase by; dividing
  // by it would turn the position into NaN for good.
  const int w = View().referenceWidth;
  const float along = w > 0 ? s.position.x / static_cast<float>(w) * 2.0f * kPi : 0.0f;
  const float lean = SwayLean(clock + phase + along, swayAngle);
  s.axisY = {lean, 1, 0};
  s.position.x = anchor - lean * s.halfHeight;
}
