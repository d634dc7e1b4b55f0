#pragma once
// Animation controllers of 3D objects: the butterfly's body and wings, the statically placed
// clock with its two hands, and the drifting, tumbling objects of a swarm. A frame's controller
// computes the frame's matrix in place of its local one; the owner's settings and clock drive it.
#include <cmath>
#include <cstdint>
#include <memory>

#include "animation/local_time.h"
#include "params/bindings.h"
#include "render/frame.h"

class DS_3D_in_2D_array_Constructor;
class DS_ButterflyConstructor;
class DS_ClockConstructor;

// Degrees to radians as the scene converts every angle of its settings and state.
inline float Radians(float degrees) { return degrees * 2.0f * 3.1415927410125732f / 360.0f; }

// lo + u x (hi - lo) with u a uniform draw of the scene's generator, in double precision.
float RandRange(float lo, float hi);

// A value moving toward a target at a signed rate (units per second), stopping on it.
struct RampValue {
  float current = 0.0f;
  float target = 0.0f;
  float rate = 0.0f;

  void Advance(float dt) {
    if (current == target) return;
    current += dt * rate;
    if ((rate > 0 && current > target) || (rate < 0 && current < target)) current = target;
  }
  // A rate of 0 keeps the previous speed; either way the rate's sign points at the target.
  void SetTarget(float newTarget, float newRate) {
    if (newRate != 0) rate = newRate;
    target = newTarget;
    rate = newTarget > current ? std::fabs(rate) : -std::fabs(rate);
  }
};

// One wing: the matrix and cull side the body's controller gives it each frame.
class AC_ButterflyWing : public DS_AnimationBase {
 public:
  // world = local x wing matrix; the side flag picks the cull order.
  void Update(DS_Frame& frame) override;

  math::Matrix wing;
  bool side = true;
};

// The body: flaps, glides, steers and keeps to the owner's placement box.
class AC_Butterfly : public DS_AnimationBase {
 public:
  // Starts at a random point of the owner's box with a random heading; makes its two wings.
  explicit AC_Butterfly(DS_ButterflyConstructor* owner);
  void Update(DS_Frame& frame) override;

  // The wings' frames own the wing controllers; until they take them, the butterfly does.
  std::unique_ptr<AC_ButterflyWing> TakeLeftWing() { return std::move(heldLeft_); }
  std::unique_ptr<AC_ButterflyWing> TakeRightWing() { return std::move(heldRight_); }

  DS_ButterflyConstructor* owner;
  AC_ButterflyWing* leftWing;
  AC_ButterflyWing* rightWing;
  float wingAngle = 0.0f;    // degrees
  float wingSpeed = 100.0f;  // degrees per scaled second / 7
  float wingMax = 55.0f;
  float wingMin = -55.0f;
  math::Vec3 position;             // picture pixels
  RampValue climb{50, 50, 250};    // vertical speed, +y downward
  RampValue heading;               // degrees
  RampValue bank{0, 0, 50};        // degrees
  RampValue forward{50, 50, 350};  // horizontal speed
  math::Matrix bodyTilt;
  math::Matrix mirror;
  math::Matrix sizeScale;
  int32_t flightMode = 0;  // 0 flapping, 1 gliding
  int32_t wishedMode = 0;
  float lastDecision = 0.0f;  // owner clock

 private:
  void OnSize(uint32_t size);
  // Step 13 of the update: a new random wish every quarter second, or the change of mode.
  void Decide(float now);

  std::unique_ptr<AC_ButterflyWing> heldLeft_;
  std::unique_ptr<AC_ButterflyWing> heldRight_;
  BindingSet bindings;
};

// The clock's body: scaled by the size and moved to the centre, both in reference pixels.
class AC_Static : public DS_AnimationBase {
 public:
  explicit AC_Static(DS_ClockConstructor* owner);
  // world = scale x local x place.
  void Update(DS_Frame& frame) override;

  DS_ClockConstructor* owner;
  math::Matrix scale;
  math::Matrix place;

 private:
  // Either change moves the owner's area edges to centre -/+ size / 2.
  void OnSize(uint32_t size);
  void OnCentre();
  void PlaceArea();

  BindingSet bindings;
};

// A clock hand following the time of day the source reads (not owned; it outlives the hand).
class AC_ClockArrow : public DS_AnimationBase {
 public:
  AC_ClockArrow(bool hourHand, const LocalTimeSource& localTime)
      : hourHand(hourHand), localTime_(localTime) {}
  // world = local x RotationY(angle); when the time cannot be read the hand keeps its angle.
  void Update(DS_Frame& frame) override;
  // Degrees for a time of day.
  static float HandAngle(bool hourHand, int hours, int minutes, int seconds);

  bool hourHand;
  float angle = 0.0f;  // degrees, clockwise from 12 on the screen

 private:
  const LocalTimeSource& localTime_;
};

// One object of a swarm drifting across the picture: along the owner's drift direction with a
// sideways wobble, coming back at the far side once it has left the picture. Reads the owner's
// settings on every update and the swarm's animation time (both outlive it).
class DS_SreamAnim : public DS_AnimationBase {
 public:
  // A random point of the picture, a random wobble and speed factor.
  DS_SreamAnim(const DS_3D_in_2D_array_Constructor& owner, const float& animationTime);
  // Moves the drift matrix; the frame's world is left to the subclass.
  void Update(DS_Frame& frame) override;

  math::Matrix drift;  // translation to the object's position in reference pixels
  float wobble;        // -1 to 1
  float lastWobble = 0.0f;
  float speedFactor;
  float lastTime = 0.0f;
  float dt = 0.0f;  // seconds of the last update, at most 0.2

 protected:
  const DS_3D_in_2D_array_Constructor& owner;

 private:
  const float& animationTime_;
};

// A falling leaf: the stream's drift, scaled to the owner's object size and tumbling about
// several axes, with a swing of 50 units about the drift point.
class DS_LeafFallAnim : public DS_SreamAnim {
 public:
  // Three spins of 7 to 10 and two swings of 3 to 7 (or none), each either way round.
  DS_LeafFallAnim(const DS_3D_in_2D_array_Constructor& owner, const float& animationTime);
  // world = local x Scaling x the spins x drift.
  void Update(DS_Frame& frame) override;

  struct Spin {
    float speed;  // degrees per second per unit of rate
    float angle;  // degrees
  };
  Spin spins[5];
};
