#include "animation/butterfly.h"

#include "animation/animation_controllers.h"

DS_REGISTER_CONSTRUCTOR(DS_ButterflyConstructor)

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

void DS_ButterflyConstructor::Serialize(doc::Archive& ar, uint32_t) {
  bodyTexture.Serialize(ar, "bodyTexture");
  bodyMesh.Serialize(ar, "bodyMesh");
  doc::Field(ar, "reservedA", reservedA, ReadStore::Notify);
  doc::Field(ar, "reservedB", reservedB, ReadStore::Notify);
  doc::LevelScope base(ar, DS_3D_Obj_Ctrl::kClassName, DS_3D_Obj_Ctrl::kVersion);
  DS_3D_Obj_Ctrl::Serialize(ar, base.version);
}

void DS_ButterflyConstructor::BuildParts(DS_DocResManager& resources,
                                         std::vector<DS_MeshPart>& parts) {
  parts.clear();
  parts.resize(2);
  SetPart(resources, parts[0], bodyTexture, bodyMesh);
  SetPart(resources, parts[1], texture, mesh);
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
  left->animation = flight->TakeLeftWing();
  right->animation = flight->TakeRightWing();
  body->animation = std::move(flight);
  // Half size, turned a quarter about the vertical axis.
  body->local = math::Scaling(0.5f, 0.5f, 0.5f) * math::RotationY(1.5707963705062866f);
  body->children = {left, right};
  return body;
}
