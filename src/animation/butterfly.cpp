#include "animation/butterfly.h"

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
