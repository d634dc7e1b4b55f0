#include "animation/clock.h"

#include "animation/animation_controllers.h"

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

void DS_ClockConstructor::BuildParts(DS_DocResManager& resources, std::vector<DS_MeshPart>& parts) {
  parts.clear();
  parts.resize(2);
  SetPart(resources, parts[0], texture, mesh);
  SetPart(resources, parts[1], handsTexture, mesh);
  parts[0].doubleSided = parts[1].doubleSided = true;
}

void DS_ClockConstructor::AttachInstances(const std::list<FrameTree>& instances,
                                          std::vector<DS_MeshPart>& parts) {
  AttachRootsAndChildren(instances, parts);
}

FrameTree DS_ClockConstructor::CreateInstance() {
  FrameTree face(new DS_Frame);
  face->local = math::Scaling(0.01f, 0.01f, 0.01f) * math::RotationX(1.5707963705062866f);
  face->animation = std::make_unique<AC_Static>(this);
  auto* hour = new DS_Frame;
  hour->local = math::Scaling(0.01f, 1, 0.3f) * math::Translation(0, 0, 10);
  hour->animation = std::make_unique<AC_ClockArrow>(true);
  auto* minute = new DS_Frame;
  minute->local = math::Scaling(0.01f, 1, 0.38f) * math::Translation(0, 0, 13);
  minute->animation = std::make_unique<AC_ClockArrow>(false);
  face->children = {hour, minute};
  return face;
}
