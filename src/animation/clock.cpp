#include "animation/clock.h"

DS_REGISTER_CONSTRUCTOR(DS_ClockConstructor)

DS_ClockConstructor::DS_ClockConstructor() {
  // Face and hands share one mesh; the face has its own picture.
  texture = DS_ImageFileLink(71, u"common_res.dll");
  mesh = DS_MeshFile(70, u"common_res.dll");
  size.SetDefault(400);

  // A new clock stands in the middle of the picture known now.
  const int32_t cx = ViewRecord().referenceWidth / 2;
  const int32_t cy = ViewRecord().referenceHeight / 2;
  const int32_t half = static_cast<int32_t>(size.value / 2);
  area.offsetX.SetValue(cx);
  area.offsetY.SetValue(cy);
  area.left.SetValue(cx - half);
  area.right.SetValue(cx + half);
  area.top.SetValue(cy - half);
  area.bottom.SetValue(cy + half);
}

DS_ClockConstructor::DS_ClockConstructor(const DS_ClockConstructor& o)
    : DS_3D_Obj_Ctrl(o), area(o.area), handsTexture(o.handsTexture) {}

std::unique_ptr<DS_3D_Obj_Ctrl> DS_ClockConstructor::Clone() const {
  return std::make_unique<DS_ClockConstructor>(*this);
}

void DS_ClockConstructor::GetPlacementQuad(PlacementQuad quad) const {
  DefaultPlacementQuad(quad);
  const float l = static_cast<float>(area.left.value), r = static_cast<float>(area.right.value);
  const float t = static_cast<float>(area.top.value), b = static_cast<float>(area.bottom.value);
  const float corners[4][2] = {{l, b}, {l, t}, {r, b}, {r, t}};
  for (int i = 0; i < 4; ++i) {
    quad[i * 5] = corners[i][0];
    quad[i * 5 + 1] = corners[i][1];
  }
}

void DS_ClockConstructor::Serialize(doc::Archive& ar, uint32_t) {
  doc::Field(ar, "area", area);
  handsTexture.Serialize(ar, "handsTexture");
  doc::LevelScope base(ar, DS_3D_Obj_Ctrl::kClassName, DS_3D_Obj_Ctrl::kVersion);
  DS_3D_Obj_Ctrl::Serialize(ar, base.version);
}
