/*
 * Sets up the butterfly object and flies each of its instances. The constructor object describes
 * two mesh parts and, for each instance, builds a body frame with two wing frames. The body's
 * AC_Butterfly owns its wing controllers until the wing frames take them. After that it keeps raw
 * pointers to them and writes each wing's matrix and side flag during its own Update. That Update
 * steers through RampValue targets, flaps between wingMin and wingMax, and keeps the position
 * inside the owner's region. It ends with Decide, which switches between flapping and gliding or
 * draws a new random wish once more than a quarter second has passed.
 */
#include "animation/butterfly.h"

#include "render/render_context.h"

using math::Matrix;

DS_ButterflyConstructor::DS_ButterflyConstructor() {
  // The wings are the object's own mesh; the size is a percentage, so 100 is natural size.
  mesh = DS_MeshFile(69, u"common_res.dll");
  size.SetDefault(100);
  spareFlag = true;
}

DS_ButterflyConstructor::DS_ButterflyConstructor(const DS_ButterflyConstructor& o)
    : DS_3D_Obj_Ctrl(o),
      bodyTexture(o.bodyTexture),
      bodyMesh(o.bodyMesh),
      reservedA(o.reservedA),
      reservedB(o.reservedB) {}

std::unique_ptr<DS_3D_Obj_Ctrl> DS_ButterflyConstructor::Clone() const {
  return std::make_unique<DS_ButterflyConstructor>(*this);
}

// The butterfly's own fields are written first, then the base class inside its own named level
// with the base's version, so the order of these calls is part of the stored layout.
void DS_ButterflyConstructor::Serialize(doc::Archive& ar, uint32_t) {
  bodyTexture.Serialize(ar, "bodyTexture");
  bodyMesh.Serialize(ar, "bodyMesh");
  doc::Field(ar, "reservedA", reservedA, ReadStore::Notify);
  doc::Field(ar, "reservedB", reservedB, ReadStore::Notify);
  doc::LevelScope base(ar, DS_3D_Obj_Ctrl::kClassName, DS_3D_Obj_Ctrl::kVersion);
  DS_3D_Obj_Ctrl::Serialize(ar, base.version);
}

void DS_ButterflyConstructor::BuildParts(const DS_RenderContext& context,
                                         std::vector<DS_MeshPart>& parts) {
  parts.clear();
  parts.resize(2);
  SetPart(context.resources, parts[0], bodyTexture, bodyMesh);
  SetPart(context.resources, parts[1], texture, mesh);
  parts[1].doubleSided = true;
}

void DS_ButterflyConstructor::AttachInstances(const std::list<FrameTree>& instances,
                                              std::vector<DS_MeshPart>& parts) {
  AttachRootsAndChildren(instances, parts);
}

FrameTree DS_ButterflyConstructor::CreateInstance() {
  FrameTree body(new DS_Frame);
  auto flight = std::make_unique<AC_Butterfly>(this);
  auto* left = new DS_Frame;
  auto* right = new DS_Frame;
  // The wings are taken while flight still holds the body controller, before it is moved into
  // body->animation. After this, heldLeft_ and heldRight_ are empty, while leftWing and rightWing
  // still point at the controllers now owned by the wing frames.
  left->animation = flight->TakeLeftWing();
  right->animation = flight->TakeRightWing();
  body->animation = std::move(flight);
  // Half size, turned a quarter about the vertical axis.
  body->local = math::Scaling(0.5f, 0.5f, 0.5f) * math::RotationY(1.5707963705062866f);
  body->children = {left, right};
  return body;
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
  position.x = RandRange(owner->Random(), owner->RegionLeft(), owner->RegionRight());
  position.y = RandRange(owner->Random(), owner->RegionTop(), owner->RegionBottom());
  heading.current = heading.target = RandRange(owner->Random(), 0, 360);
  heading.rate = 350;
  bodyTilt = math::RotationX(Radians(10));
  mirror = math::Scaling(-1, 1, 1);
  bindings.Bind(owner->size, this, &AC_Butterfly::OnSize);
}

void AC_Butterfly::OnSize(uint32_t size) {
  // size is a percentage: 100 gives scale 1, and 50 gives 0.5.
  const float s = static_cast<float>(size) / 100.0f;
  sizeScale = math::Scaling(s, s, s);
}

void AC_Butterfly::Update(DS_Frame& frame) {
  const float dt = owner->frameStep;
  const Matrix turn = math::RotationY(Radians(heading.current));
  Matrix w = turn * frame.local;

  // Lean into a turn still to be made.
  const float d = heading.current - heading.target;
  // Example: a current heading of 0 and a target of 180 give d = -180, so bank heads for +25
  // degrees. Within 5 degrees either way, bank keeps its present target.
  if (d < -5)
    bank.SetTarget(25, 0);
  else if (d > 5)
    bank.SetTarget(-25, 0);
  // Nose up when slow.
  if (forward.current < 100) w = math::RotationX(Radians((1 - forward.current / 100) * 15)) * w;
  w = bodyTilt * w;
  w = math::RotationZ(Radians(bank.current)) * w;
  // Once the lean reaches its target, it heads back to level at the same rate magnitude, so a
  // turn's lean rises and then falls.
  if (bank.current == bank.target) bank.SetTarget(0, 0);

  // With wingSpeed 100 and dt 0.03, the angle moves 21 degrees in a frame. Passing wingMax sets
  // the speed to -160 and passing wingMin sets it to +100, so the wings sweep back and forth at
  // unequal speeds.
  wingAngle += dt * 7 * wingSpeed;
  if (wingAngle > wingMax) wingSpeed = -160;
  if (wingAngle < wingMin) wingSpeed = 100;
  // The body bobs against the beat.
  w = math::Translation(0, wingAngle * -3 / 45, 0) * w;
  const Matrix beat = math::RotationZ(Radians(wingAngle));
  leftWing->wing = beat;
  // The right wing gets the same beat mirrored in x. The left side flag is true above 0 and the
  // right one below 0; at exactly 0 both are false.
  rightWing->wing = beat * mirror;
  leftWing->side = wingAngle > 0;
  rightWing->side = wingAngle < 0;

  // Flight stays in the picture's plane.
  math::Vec3 v = math::TransformNormal({forward.current, 0, 0}, turn);
  v.y = climb.current;
  position = position + v * dt;
  position.z = 0;
  w = w * math::Translation(position.x, position.y, position.z);

  // The ramps advance only after the position has used their values, so targets set below first
  // show in the next frame's motion.
  climb.Advance(dt);
  bank.Advance(dt);
  heading.Advance(dt);
  forward.Advance(dt);

  // Back into the box: up or down first, then turn round toward the middle.
  if (position.y < owner->RegionTop()) {
    // Above the region's top (smaller y, since +y points down), the butterfly wishes to glide and
    // sinks at 100. Below the bottom, it wishes to flap and rises at -190.
    wishedMode = 1;
    climb.SetTarget(100, 0);
  } else if (position.y > owner->RegionBottom()) {
    wishedMode = 0;
    climb.SetTarget(-190, 0);
  }
  if (position.x < owner->RegionLeft()) {
    // Past the left edge it turns toward heading 0 (+x) at 350 degrees per second and speeds up to
    // 300. Past the right edge it turns toward -180 instead.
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
  // When wish and mode agree, a new wish is drawn only after more than 0.25 s of the owner's
  // clock. Otherwise the pending mode change is worked on instead.
  if (wishedMode == flightMode) {
    if (now - lastDecision <= 0.25f) return;
    // Cases 0 and 1 set a rising or a sinking climb, and case 2 sets a forward speed that may be
    // slightly backward. Results 3 and 4 both reach default, so a turn is tried two times in five.
    switch (owner->Random().Rand() % 5) {
      case 0:
        wishedMode = 0;
        climb.SetTarget(RandRange(owner->Random(), -190, 0), 0);
        break;
      case 1:
        wishedMode = 1;
        climb.SetTarget(RandRange(owner->Random(), 100, 150), 0);
        break;
      case 2:
        wishedMode = 0;
        forward.SetTarget(RandRange(owner->Random(), -25, 300), 0);
        break;
      default:
        // Only a flapping butterfly that has finished its last turn starts another one, right
        // or left.
        if (flightMode == 0 && heading.current == heading.target) {
          // The turn rate is 50 to 350 degrees per second. An odd draw aims near heading 0 (within
          // 25 degrees), and an even one aims near 180 (155 to 205).
          const float rate = RandRange(owner->Random(), 50, 350);
          if (owner->Random().Rand() % 2 != 0)
            heading.SetTarget(RandRange(owner->Random(), -25, 25), rate);
          else
            heading.SetTarget(RandRange(owner->Random(), 155, 205), rate);
        }
        break;
    }
    lastDecision = now;
  } else if (wishedMode == 1) {
    // Gliding down: the wings settle slowly once they are well below level, and stay open.
    wingMax = 0;
    // wingMax 0 stops the beat at level. Once the angle is below half of wingMin (-27.5 with the
    // defaults), the mode becomes gliding and the speed drops to a hundredth of its size, pointing
    // down.
    if (wingAngle < wingMin * 0.5f) {
      flightMode = 1;
      wingSpeed = -std::fabs(wingSpeed) / 100;
    }
  } else if (wishedMode == 0) {
    // On the return to flapping, wingMax mirrors wingMin (55 with the defaults). Above a forward
    // speed of 20, the speed is random up to forward / 3 - 50 (for example, forward 300 gives an
    // upper bound of 50); otherwise it is 160.
    flightMode = 0;
    wingMax = -wingMin;
    wingSpeed =
        forward.current > 20 ? RandRange(owner->Random(), -160, forward.current / 3 - 50) : 160;
  }
}
