#include "animation/clock.h"

#include "animation/animation_controllers.h"
#include "render/render_context.h"

DS_REGISTER_CONSTRUCTOR(DS_ClockConstructor)

namespace {
const LocalTimeSource kSystemTime = SystemLocalTime;
}  // namespace

DS_ClockConstructor::DS_ClockConstructor() : localTime_(&kSystemTime) {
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
    : DS_3D_Obj_Ctrl(o), area(o.area), handsTexture(o.handsTexture), localTime_(o.localTime_) {}

std::unique_ptr<DS_3D_Obj_Ctrl> DS_ClockConstructor::Clone() const {
  return std::make_unique<DS_ClockConstructor>(*this);
}

void DS_ClockConstructor::GetPlacementQuad(PlacementQuad quad) const {
  SetPlacementCorners(quad, area);
}

void DS_ClockConstructor::Serialize(doc::Archive& ar, uint32_t) {
  doc::Field(ar, "area", area);
  handsTexture.Serialize(ar, "handsTexture");
  doc::LevelScope base(ar, DS_3D_Obj_Ctrl::kClassName, DS_3D_Obj_Ctrl::kVersion);
  DS_3D_Obj_Ctrl::Serialize(ar, base.version);
}

bool DS_ClockConstructor::HitTest(float x, float y) const { return area.Contains(x, y); }

void DS_ClockConstructor::BuildParts(const DS_RenderContext& context,
                                     std::vector<DS_MeshPart>& parts) {
  localTime_ = &context.localTime;
  parts.clear();
  parts.resize(2);
  SetPart(context.resources, parts[0], texture, mesh);
  SetPart(context.resources, parts[1], handsTexture, mesh);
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
  hour->animation = std::make_unique<AC_ClockArrow>(true, *localTime_);
  auto* minute = new DS_Frame;
  minute->local = math::Scaling(0.01f, 1, 0.38f) * math::Translation(0, 0, 13);
  minute->animation = std::make_unique<AC_ClockArrow>(false, *localTime_);
  face->children = {hour, minute};
  return face;
}
