#pragma once
// One sprite of a sprite array: its motion state, placement and colour. The array creates and owns
// it; the constructor kind places and moves it.
#include <cstdint>

#include "platform/math/d3dx_math.h"

struct DS_Sprite {
  // The owning kind's motion state (velocity, phase, anchor, ...).
  float motion[6] = {0, 0, 0, 0, 0, 0};
  math::Vec3 position{100, 100, 0};  // centre, in pixels
  float scale = 1.0f;
  math::Matrix rotation;  // kinds that spin their sprites
  // Half extents along axisX and axisY; a negative halfWidth mirrors the quad.
  float halfWidth = 0.0f;
  float halfHeight = 0.0f;
  float aspect = 1.0f;  // frame height / frame width
  math::Vec3 axisX{1, 0, 0};
  math::Vec3 axisY{0, 1, 0};
  float alpha = 1.0f;
  float timer = 0.0f;   // clock or time of the kind's last random decision
  uint32_t colour = 0;  // ARGB of all four corners
  float alphaRate = 0.0f;

  // Half extents from scale x spriteSize along the longer side of the frame.
  void SetSize(float spriteSize);
  // colour = the owner's colour (0x00BBGGRR) with its opacity x alpha.
  void RefreshColour(uint32_t colour0bgr, uint8_t opacity);
  // The corner that gets texture coordinates (u0, v0).
  math::Vec3 Corner() const { return position - axisX * halfWidth - axisY * halfHeight; }
};
