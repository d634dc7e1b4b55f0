#pragma once
// What the animation controllers of 3D objects share: angles, random ranges and smooth ramps.
// The controllers themselves (the butterfly's body and wings, the clock's body and hands, the
// drifting objects of a swarm) live with the constructors whose settings and clock drive them;
// a frame's controller computes the frame's matrix in place of its local one.
#include <cmath>

#include "render/random.h"

// Degrees to radians as the scene converts every angle of its settings and state.
inline float Radians(float degrees) { return degrees * 2.0f * 3.1415927410125732f / 360.0f; }

// lo + u x (hi - lo) with u a uniform draw of the scene's generator, in double precision.
float RandRange(DS_Random& random, float lo, float hi);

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
