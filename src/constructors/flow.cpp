#include "constructors/flow.h"

#include <cmath>

#include "render/sprite.h"

namespace {

// Rotation about z with the row-vector convention: (1, 0, 0) turns to (cos, sin, 0).
math::Matrix ZRotation(float angle) {
  const float c = std::cos(angle), s = std::sin(angle);
  math::Matrix r;
  r.m[0][0] = c;
  r.m[0][1] = s;
  r.m[1][0] = -s;
  r.m[1][1] = c;
  return r;
}

math::Vec4 TransformPoint(float x, float y, float z, const math::Matrix& m) {
  math::Vec4 r;
  r.x = x * m.m[0][0] + y * m.m[1][0] + z * m.m[2][0] + m.m[3][0];
  r.y = x * m.m[0][1] + y * m.m[1][1] + z * m.m[2][1] + m.m[3][1];
  r.z = x * m.m[0][2] + y * m.m[1][2] + z * m.m[2][2] + m.m[3][2];
  r.w = x * m.m[0][3] + y * m.m[1][3] + z * m.m[2][3] + m.m[3][3];
  return r;
}

}  // namespace

DS_FlowConstructor::DS_FlowConstructor() {
  swayAmount.SetScale(3.0f, 0.0f);
  swayRate.SetScale(0.25f, 0.0f);
  angleBinding.Bind(flowAngle, this, &DS_FlowConstructor::OnFlowAngle);
}

// The copy computes its direction from its own angle and speed when it binds.
DS_FlowConstructor::DS_FlowConstructor(const DS_FlowConstructor& o)
    : DS_BaseSpriteProp(o),
      flowAngle(o.flowAngle),
      swayAmount(o.swayAmount),
      swayRate(o.swayRate),
      flowSpeed(o.flowSpeed),
      orientation(o.orientation) {
  angleBinding.Bind(flowAngle, this, &DS_FlowConstructor::OnFlowAngle);
}

void DS_FlowConstructor::OnFlowAngle(uint32_t angle) {
  // The screen's y grows downward, so a counter-clockwise angle a is a turn by 360 - a.
  const double degrees = static_cast<double>(360 - static_cast<int32_t>(angle));
  flowRotation = ZRotation(static_cast<float>(degrees * 3.1415927410125732 / 180.0));
  direction = TransformPoint(flowSpeed, 0.0f, 0.0f, flowRotation);
  across = TransformPoint(0.0f, 1.0f, 0.0f, flowRotation);
}

// Angle and speed are stored without telling the binding: the direction is computed when the
// render object's copy is made.
void DS_FlowConstructor::Serialize(doc::Archive& ar, uint32_t version) {
  doc::Field(ar, "flowAngle", flowAngle);
  doc::Field(ar, "swayAmount", swayAmount);
  doc::Field(ar, "swayRate", swayRate);
  ar.Float("flowSpeed", flowSpeed);
  if (version == 2) {
    // Version 2 only knew upright or turned to the flow.
    int32_t turned = orientation.value;
    ar.Int("orientation", turned);
    if (ar.Reading()) orientation.SetValue(turned != 0 ? 1 : 0);
  } else if (version >= 3) {
    doc::Field(ar, "orientation", orientation);
  }
  SerializeSpriteLevel(ar);
}

DS_RainConstructor::DS_RainConstructor() : streakRotation(ZRotation(4.712389f)) {
  flowAngle.SetDefault(270);
  scaleMin = 0.5f;
  scaleMax = 1.0f;
  flowSpeed = 2000.0f;
  orientation.SetDefault(1);
  // The binding ran for the flow's defaults; bring the direction in line with the rain's.
  OnFlowAngle(flowAngle.value);
}

// The rain level's version changes nothing.
void DS_RainConstructor::Serialize(doc::Archive& ar, uint32_t) {
  doc::LevelScope flow(ar, DS_FlowConstructor::kClassName, DS_FlowConstructor::kVersion);
  DS_FlowConstructor::Serialize(ar, flow.version);
}

namespace {

// A draw in [-1, 1].
float RandomSwayFactor(DS_Random& random) { return 2.0f * random.Uniform() - 1.0f; }

// The correction that reverses a speed v next frame is kept while it still is -2v; once the flow
// velocity has changed (a new sway factor), it no longer matches and is dropped.
void DropStaleBounce(float& correction, float v) {
  if (correction != 2.0f * v && correction != 0.0f) correction = 0.0f;
}

}  // namespace

void DS_FlowConstructor::SizeAndOrient(DS_Sprite& s) const {
  s.SetSize(static_cast<float>(spriteSize.value));
  s.RefreshColour(spriteColour.value, opacity());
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
  s.motion[5] = RandomSwayFactor(Random());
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
      s.position.x = Random().Range(l, r);
    } else if (IsAboveRegion(s)) {
      s.position.y += (b - t) + 2.0f * s.halfHeight;
      s.position.x = Random().Range(l, r);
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
      s.position.y = Random().Range(t, b);
    } else if (IsRightOfRegion(s)) {
      s.position.x -= (r - l) + 2.0f * s.halfWidth;
      s.position.y = Random().Range(t, b);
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
    if (Random().Rand() % 2 == 1) s.motion[5] = RandomSwayFactor(Random());
  }
}

void DS_RainConstructor::InitSprite(DS_Sprite& s) {
  DS_FlowConstructor::InitSprite(s);
  s.alpha = Random().Uniform();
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
