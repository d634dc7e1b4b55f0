#include "constructors/fish.h"

#include <cmath>

#include "render/sprite.h"

namespace {
float WithSignOf(float magnitude, float sign) {
  return sign < 0 ? -std::fabs(magnitude) : std::fabs(magnitude);
}
}  // namespace

// The fish level's version changes nothing.
void DS_FishConstructor::Serialize(doc::Archive& ar, uint32_t) {
  ar.Float("maxSpeedX", maxSpeedX);
  ar.Float("maxSpeedY", maxSpeedY);
  SerializeSpriteLevel(ar);
}

void DS_FishConstructor::InitSprite(DS_Sprite& s) {
  const float vx = Random().Range(-maxSpeedX, maxSpeedX);
  const float vy = Random().Range(-maxSpeedY, maxSpeedY);
  s.position = RandomPointInRegion();
  for (float& m : s.motion) m = 0.0f;
  s.motion[3] = vx;
  s.motion[4] = vy;
  s.SetSize(static_cast<float>(spriteSize.value));
  s.RefreshColour(spriteColour.value, opacity());
  if (vx < 0) s.halfWidth = -s.halfWidth;
}

void DS_FishConstructor::UpdateSprite(DS_Sprite& s) {
  float& vx = s.motion[3];
  float& vy = s.motion[4];
  s.position.x += frameStep * vx;
  s.position.y += frameStep * vy;
  if (IsLeftOfRegion(s)) {
    vx = std::fabs(vx);
    s.halfWidth = std::fabs(s.halfWidth);
  } else if (IsRightOfRegion(s)) {
    vx = -std::fabs(vx);
    s.halfWidth = -std::fabs(s.halfWidth);
  }
  if (CrossesTop(s))
    vy = std::fabs(vy);
  else if (CrossesBottom(s))
    vy = -std::fabs(vy);
  // Once a real second has passed, every other sprite on average picks a new speed; it keeps
  // its direction across, so it keeps facing the same way.
  if (lastTime - s.timer > 1.0f) {
    s.timer = lastTime;
    if (Random().Rand() % 2 == 1) {
      vx = WithSignOf(Random().Range(-maxSpeedX, maxSpeedX), vx);
      vy = Random().Range(-maxSpeedY, maxSpeedY);
      s.motion[5] = 0.0f;
    }
  }
}

void DS_BirdConstructor::UpdateSprite(DS_Sprite& s) {
  DS_FishConstructor::UpdateSprite(s);
  float& vx = s.motion[3];
  float& vy = s.motion[4];
  const float a = 0.7f * maxSpeedY;
  // Maps (-a, a) onto (0.4, 1) x maxSpeedY: birds glide downward.
  if (std::fabs(vy) < a) vy = a + vy * 0.3f / 0.7f;
  if (std::fabs(vx) < 0.7f * maxSpeedX)
    vx = WithSignOf(Random().Range(0.7f * maxSpeedX, maxSpeedX), vx);
}

void DS_GhostConstructor::InitSprite(DS_Sprite& s) {
  DS_FishConstructor::InitSprite(s);
  s.alpha = Random().Uniform();
}

void DS_GhostConstructor::UpdateSprite(DS_Sprite& s) {
  DS_FishConstructor::UpdateSprite(s);
  FadeOrRespawn(s);
}

void DS_BirdConstructor::Serialize(doc::Archive& ar, uint32_t) {
  doc::LevelScope fish(ar, DS_FishConstructor::kClassName, DS_FishConstructor::kVersion);
  DS_FishConstructor::Serialize(ar, fish.version);
}

DS_GhostConstructor::DS_GhostConstructor() {
  maxSpeedX = 50.0f;
  maxSpeedY = 50.0f;
  alphaSpeed = 0.66f;
  // Set with notification so that the opacity follows; nothing else watches it yet.
  transparency.SetValue(50);
  scaleMin = 1.0f;
  scaleMax = 1.0f;
}

void DS_GhostConstructor::Serialize(doc::Archive& ar, uint32_t) {
  doc::LevelScope fish(ar, DS_FishConstructor::kClassName, DS_FishConstructor::kVersion);
  DS_FishConstructor::Serialize(ar, fish.version);
}
