#include "constructors/objects_3d_in_2d.h"

#include <cmath>

#include "render/array_3d_in_2d.h"

namespace {

// (1, 0, 0) turned about z by the angle, with y negated: the screen's y grows downward.
math::Vec4 ScreenDirection(float degrees) {
  const float radians = degrees * (3.1415927f / 180.0f);
  return {std::cos(radians), -std::sin(radians), 0.0f, 1.0f};
}

}  // namespace

void DS_3D_in_2D_array_Constructor::UpdateDriftVectors() {
  const float degrees = static_cast<float>(driftAngle);
  driftDirection = ScreenDirection(degrees);
  wobbleDirection = ScreenDirection(degrees + 90.0f);
}

DS_ABObj* DS_3D_in_2D_array_Constructor::CreateRenderObject(const DS_RenderContext& context) {
  return new DS_3D_in_2D_array(context, std::make_unique<DS_3D_in_2D_array_Constructor>(*this));
}

// The level's version changes nothing. The name stored first is overwritten by the base level.
void DS_3D_in_2D_array_Constructor::Serialize(doc::Archive& ar, uint32_t) {
  ar.String("name", name);
  doc::Field(ar, "objectCount", objectCount);
  ar.Record("meshRecord", meshRecord);
  ar.Record("textureRecord", textureRecord);
  doc::Field(ar, "objectSize", objectSize);
  doc::Field(ar, "driftSpeed", driftSpeed);
  doc::Field(ar, "wobbleAmount", wobbleAmount);
  doc::Field(ar, "wobbleChangeRate", wobbleChangeRate);
  doc::Field(ar, "spinRate", spinRate);
  ar.UInt("driftAngle", driftAngle);
  if (ar.Reading()) UpdateDriftVectors();
  doc::LevelScope base(ar, DS_ABObj_Constructor::kClassName, DS_ABObj_Constructor::kVersion);
  DS_ABObj_Constructor::Serialize(ar, base.version);
}

DS_REGISTER_CONSTRUCTOR(DS_3D_in_2D_array_Constructor)
