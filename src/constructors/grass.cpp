#include "constructors/grass.h"

#include <cmath>

#include "render/random.h"
#include "render/sprite.h"

// The grass level's version changes nothing.
void DS_GrassConstructor::Serialize(doc::Archive& ar, uint32_t) {
  ar.Float("swayAngle", swayAngle);
  SerializeSpriteLevel(ar);
}

DS_REGISTER_CONSTRUCTOR(DS_GrassConstructor)

namespace {
constexpr float kPi = 3.1415927410125732f;
constexpr float kHalfPi = 1.5707963705062866f;

// Library functions in double on a single-precision argument, rounded back: every step of the
// sway is a float.
float SinF(float v) { return static_cast<float>(std::sin(static_cast<double>(v))); }
float TanF(float v) { return static_cast<float>(std::tan(static_cast<double>(v))); }
}  // namespace

// Half extents and colour stay as the sprite array made them.
void DS_GrassConstructor::InitSprite(DS_Sprite& s) {
  s.position.x = scene_random::Range(RegionLeft(), RegionRight());
  s.position.y = RegionBottom() - s.halfHeight;
  s.motion[5] = s.position.x;
  s.motion[4] = scene_random::Uniform() * kHalfPi;
  s.axisX = {scene_random::Sign(), 0, 0};
}

void DS_GrassConstructor::UpdateSprite(DS_Sprite& s) {
  const float anchor = s.motion[5], phase = s.motion[4];
  // Without a picture size there is no place along the picture to shift the phase by; dividing
  // by it would turn the position into NaN for good.
  const int w = ViewRecord().referenceWidth;
  const float along = w > 0 ? s.position.x / static_cast<float>(w) * 2.0f * kPi : 0.0f;
  const float v = clock + phase + along;
  const float d = SinF(v) * swayAngle + 90.0f;
  // The angle of the leaning blade against the ground; its cotangent is the lean.
  const float t = TanF((180.0f - d) * 2.0f * kPi / 360.0f);
  const float lean = 1.0f / t;
  s.axisY = {lean, 1, 0};
  s.position.x = anchor - lean * s.halfHeight;
}
