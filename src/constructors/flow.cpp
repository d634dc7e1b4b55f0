#include "constructors/flow.h"

#include <cmath>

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

DS_REGISTER_CONSTRUCTOR(DS_FlowConstructor)
DS_REGISTER_CONSTRUCTOR(DS_RainConstructor)
