#include "animation/animation_controllers.h"

#include <ctime>

#include "animation/butterfly.h"
#include "animation/clock.h"
#include "render/random.h"

using math::Matrix;

float RandRange(float lo, float hi) {
  const double u = scene_random::Rand() / 32767.0;
  return static_cast<float>(lo + u * (static_cast<double>(hi) - lo));
}

// ---- butterfly ----

void AC_ButterflyWing::Update(DS_Frame& frame) {
  frame.world = frame.local * wing;
  frame.cullFlag = side;
}

AC_Butterfly::AC_Butterfly(DS_ButterflyConstructor* owner)
    : owner(owner),
      heldLeft_(std::make_unique<AC_ButterflyWing>()),
      heldRight_(std::make_unique<AC_ButterflyWing>()) {
  leftWing = heldLeft_.get();
  rightWing = heldRight_.get();
  // Drawn in this order: x, y, then the heading.
  position.x = RandRange(owner->RegionLeft(), owner->RegionRight());
  position.y = RandRange(owner->RegionTop(), owner->RegionBottom());
  heading.current = heading.target = RandRange(0, 360);
  heading.rate = 350;
  bodyTilt = math::RotationX(Radians(10));
  mirror = math::Scaling(-1, 1, 1);
  bindings.Bind(owner->size, this, &AC_Butterfly::OnSize);
}

void AC_Butterfly::OnSize(uint32_t size) {
  const float s = static_cast<float>(size) / 100.0f;
  sizeScale = math::Scaling(s, s, s);
}

void AC_Butterfly::Update(DS_Frame& frame) {
  const float dt = owner->frameStep;
  const Matrix turn = math::RotationY(Radians(heading.current));
  Matrix w = turn * frame.local;

  // Lean into a turn still to be made.
  const float d = heading.current - heading.target;
  if (d < -5)
    bank.SetTarget(25, 0);
  else if (d > 5)
    bank.SetTarget(-25, 0);
  // Nose up when slow.
  if (forward.current < 100) w = math::RotationX(Radians((1 - forward.current / 100) * 15)) * w;
  w = bodyTilt * w;
  w = math::RotationZ(Radians(bank.current)) * w;
  if (bank.current == bank.target) bank.SetTarget(0, 0);

  wingAngle += dt * 7 * wingSpeed;
  if (wingAngle > wingMax) wingSpeed = -160;
  if (wingAngle < wingMin) wingSpeed = 100;
  // The body bobs against the beat.
  w = math::Translation(0, wingAngle * -3 / 45, 0) * w;
  const Matrix beat = math::RotationZ(Radians(wingAngle));
  leftWing->wing = beat;
  rightWing->wing = beat * mirror;
  leftWing->side = wingAngle > 0;
  rightWing->side = wingAngle < 0;

  // Flight stays in the picture's plane.
  math::Vec3 v = math::TransformNormal({forward.current, 0, 0}, turn);
  v.y = climb.current;
  position = position + v * dt;
  position.z = 0;
  w = w * math::Translation(position.x, position.y, position.z);

  climb.Advance(dt);
  bank.Advance(dt);
  heading.Advance(dt);
  forward.Advance(dt);

  // Back into the box: up or down first, then turn round toward the middle.
  if (position.y < owner->RegionTop()) {
    wishedMode = 1;
    climb.SetTarget(100, 0);
  } else if (position.y > owner->RegionBottom()) {
    wishedMode = 0;
    climb.SetTarget(-190, 0);
  }
  if (position.x < owner->RegionLeft()) {
    heading.SetTarget(0, 350);
    forward.SetTarget(300, 0);
  } else if (position.x > owner->RegionRight()) {
    heading.SetTarget(-180, 350);
    forward.SetTarget(300, 0);
  }

  Decide(owner->clock);
  frame.world = sizeScale * w;
}

void AC_Butterfly::Decide(float now) {
  if (wishedMode == flightMode) {
    if (now - lastDecision <= 0.25f) return;
    switch (scene_random::Rand() % 5) {
      case 0:
        wishedMode = 0;
        climb.SetTarget(RandRange(-190, 0), 0);
        break;
      case 1:
        wishedMode = 1;
        climb.SetTarget(RandRange(100, 150), 0);
        break;
      case 2:
        wishedMode = 0;
        forward.SetTarget(RandRange(-25, 300), 0);
        break;
      default:
        // Only a flapping butterfly that has finished its last turn starts another one, right
        // or left.
        if (flightMode == 0 && heading.current == heading.target) {
          const float rate = RandRange(50, 350);
          if (scene_random::Rand() % 2 != 0)
            heading.SetTarget(RandRange(-25, 25), rate);
          else
            heading.SetTarget(RandRange(155, 205), rate);
        }
        break;
    }
    lastDecision = now;
  } else if (wishedMode == 1) {
    // Gliding down: the wings settle slowly once they are well below level, and stay open.
    wingMax = 0;
    if (wingAngle < wingMin * 0.5f) {
      flightMode = 1;
      wingSpeed = -std::fabs(wingSpeed) / 100;
    }
  } else if (wishedMode == 0) {
    flightMode = 0;
    wingMax = -wingMin;
    wingSpeed = forward.current > 20 ? RandRange(-160, forward.current / 3 - 50) : 160;
  }
}

// ---- clock ----

AC_Static::AC_Static(DS_ClockConstructor* owner) : owner(owner) {
  place = math::Translation(static_cast<float>(owner->area.offsetX.value),
                            static_cast<float>(owner->area.offsetY.value), 0);
  // The size binding runs at once and sets the scale.
  bindings.Bind(owner->size, this, &AC_Static::OnSize);
  bindings.Bind(owner->area, this, &AC_Static::OnCentre);
}

void AC_Static::Update(DS_Frame& frame) { frame.world = scale * frame.local * place; }

void AC_Static::PlaceArea() {
  const int32_t half = static_cast<int32_t>(owner->size.value / 2);
  const int32_t cx = owner->area.offsetX.value, cy = owner->area.offsetY.value;
  owner->area.left.SetValue(cx - half);
  owner->area.right.SetValue(cx + half);
  owner->area.top.SetValue(cy - half);
  owner->area.bottom.SetValue(cy + half);
}

void AC_Static::OnSize(uint32_t size) {
  PlaceArea();
  const float s = static_cast<float>(size);
  scale = math::Scaling(s, s, s);
}

void AC_Static::OnCentre() {
  PlaceArea();
  place = math::Translation(static_cast<float>(owner->area.offsetX.value),
                            static_cast<float>(owner->area.offsetY.value), 0);
}

float AC_ClockArrow::HandAngle(bool hourHand, int hours, int minutes, int seconds) {
  if (hourHand) return (static_cast<float>(hours % 12) + static_cast<float>(minutes) / 60) * 30;
  return (static_cast<float>(seconds) / 60 + static_cast<float>(minutes)) * 6;
}

void AC_ClockArrow::Update(DS_Frame& frame) {
  const std::time_t now = std::time(nullptr);
  std::tm local{};
  if (!localtime_r(&now, &local)) return;
  const float angle = HandAngle(hourHand, local.tm_hour, local.tm_min, local.tm_sec);
  frame.world = frame.local * math::RotationY(Radians(angle));
}
