#pragma once
// Objects drawn from 3D meshes inside a 2D slide: a set of identical animated instances with a
// count, a size and the object's own textured mesh, placed by the view control.
#include <memory>

#include "constructors/view_obj_ctrl.h"
#include "document/file_link.h"

class DS_3D_Obj_Ctrl : public DS_ViewObjCtrl {
 public:
  DS_SCENE_LEVEL(DS_3D_Obj_Ctrl, 1)
  DS_3D_Obj_Ctrl() = default;
  DS_3D_Obj_Ctrl(const DS_3D_Obj_Ctrl& o);

  // The render object owns a private copy of its constructor.
  virtual std::unique_ptr<DS_3D_Obj_Ctrl> Clone() const = 0;
  // Handed by the object array to its placement drawing.
  virtual int PlacementDrawFlag() const { return 0; }

  MediaParamT<uint32_t> count{1};  // number of instances
  MediaParamT<uint32_t> size{50};  // object size; the butterfly reads it as a percentage
  DS_ImageFileLink texture;        // texture of the object's own mesh
  DS_MeshFile mesh;                // the object's own mesh
};
