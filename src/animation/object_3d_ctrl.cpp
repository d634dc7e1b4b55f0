#include "animation/object_3d_ctrl.h"

DS_3D_Obj_Ctrl::DS_3D_Obj_Ctrl(const DS_3D_Obj_Ctrl& o)
    : DS_ViewObjCtrl(o), count(o.count), size(o.size), texture(o.texture), mesh(o.mesh) {}

void DS_3D_Obj_Ctrl::Serialize(doc::Archive& ar, uint32_t) {
  doc::Field(ar, "count", count);
  doc::Field(ar, "size", size);
  texture.Serialize(ar, "texture");
  mesh.Serialize(ar, "mesh");
  doc::LevelScope base(ar, DS_ViewObjCtrl::kClassName, DS_ViewObjCtrl::kVersion);
  DS_ViewObjCtrl::Serialize(ar, base.version);
}
