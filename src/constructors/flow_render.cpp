#include <cmath>

#include "constructors/flow.h"
#include "render/random.h"
#include "render/sprite.h"

namespace {

// A draw in [-1, 1].
float RandomSwayFactor() { return 2.0f * scene_random::Uniform() - 1.0f; }

// The correction that reverses a speed v next frame is kept while it still is -2v; once the flow
// velocity has changed (a new sway factor), it no longer matches and is dropped.
void DropStaleBounce(float& correction, float v) {
  if (correction != 2.0f * v && correction != 0.0f) correction = 0.0f;
}

}  // namespace

void DS_FlowConstructor::SizeAndOrient(DS_Sprite& s) const {
  s.SetSize(static_cast<float>(spriteSize.value));
  s.RefreshColour(*this);
  if (orientation.value == 0) {
    s.axisX = {1, 0, 0};
    s.axisY = {0, 1, 0};
  } else if (orientation.value == 1) {
    s.axisX = math::TransformNormal({1, 0, 0}, flowRotation);
    s.axisY = math::TransformNormal({0, 1, 0}, flowRotation);
  }
  // Orientations 2 and 3 are set by the movement.
}

void DS_FlowConstructor::InitSprite(DS_Sprite& s) {
  s.motion[5] = RandomSwayFactor();
  s.position = RandomPointInRegion();
  for (int i = 0; i < 5; ++i) s.motion[i] = 0.0f;
  SizeAndOrient(s);
}

void DS_FlowConstructor::UpdateSprite(DS_Sprite& s) {
  const float f = s.motion[5], c = s.scale;
  const float vx = (across.x * f * sway() + direction.x) * c + s.motion[0];
  const float vy = (across.y * f * sway() + direction.y) * c + s.motion[1];
  s.position.x += frameStep * vx;
  s.position.y += frameStep * vy;

  const float l = RegionLeft(), r = RegionRight(), t = RegionTop(), b = RegionBottom();
  if (y0 <= 0.0f && y1 >= 1.0f) {
    if (IsBelowRegion(s)) {
      s.position.y -= (b - t) + 2.0f * s.halfHeight;
      s.position.x = scene_random::Range(l, r);
    } else if (IsAboveRegion(s)) {
      s.position.y += (b - t) + 2.0f * s.halfHeight;
      s.position.x = scene_random::Range(l, r);
    }
  } else {
    DropStaleBounce(s.motion[1], vy);
    if (CrossesBottom(s)) {
      s.motion[1] -= 2.0f * vy;
      s.position.y = b - s.halfHeight - 1.0f;
    } else if (CrossesTop(s)) {
      s.motion[1] -= 2.0f * vy;
      s.position.y = t + s.halfHeight + 1.0f;
    }
  }
  if (x0 <= 0.0f && x1 >= 1.0f) {
    if (IsLeftOfRegion(s)) {
      s.position.x += (r - l) + 2.0f * s.halfWidth;
      s.position.y = scene_random::Range(t, b);
    } else if (IsRightOfRegion(s)) {
      s.position.x -= (r - l) + 2.0f * s.halfWidth;
      s.position.y = scene_random::Range(t, b);
    }
  } else {
    DropStaleBounce(s.motion[0], vx);
    if (l > s.position.x - s.halfWidth) {
      s.motion[0] -= 2.0f * vx;
      s.position.x = l + s.halfWidth + 1.0f;
    } else if (CrossesRight(s)) {
      s.motion[0] -= 2.0f * vx;
      s.position.x = r - s.halfWidth - 1.0f;
    }
  }

  if (orientation.value == 2) {
    s.axisX = {vx < 0 ? -1.0f : 1.0f, 0, 0};
    s.axisY = {0, 1, 0};
  } else if (orientation.value == 3) {
    s.axisX = {1, 0, 0};
    s.axisY = {0, vy < 0 ? -1.0f : 1.0f, 0};
  }

  // A frequency of 0 makes the interval infinite: the factor drawn at placement stays.
  if (1.0f / swayFrequency() < clock - s.timer) {
    s.timer = clock;
    if (scene_random::Rand() % 2 == 1) s.motion[5] = RandomSwayFactor();
  }
}

void DS_RainConstructor::InitSprite(DS_Sprite& s) {
  DS_FlowConstructor::InitSprite(s);
  s.alpha = scene_random::Uniform();
  // Again, so that the colour takes the new alpha.
  SizeAndOrient(s);
  if (orientation.value == 1) {
    s.axisX = math::TransformNormal(s.axisX, streakRotation);
    s.axisY = math::TransformNormal(s.axisY, streakRotation);
  }
}

void DS_RainConstructor::UpdateSprite(DS_Sprite& s) {
  DS_FlowConstructor::UpdateSprite(s);
  FadeOrRespawn(s);
}
