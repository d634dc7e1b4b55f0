#pragma once
// A swarm of identical small 3D objects (leaves, say) drifting one way across the picture with a
// sideways wobble while they tumble.
#include "constructors/view_obj_ctrl.h"
#include "platform/math/d3dx_math.h"

class DS_3D_in_2D_array;

class DS_3D_in_2D_array_Constructor : public DS_ABObj_Constructor {
 public:
  DS_SCENE_LEVEL(DS_3D_in_2D_array_Constructor, 1)
  DS_3D_in_2D_array_Constructor() { UpdateDriftVectors(); }
  DS_3D_in_2D_array_Constructor(const DS_3D_in_2D_array_Constructor&) = default;

  // A swarm render object owning a copy of this.
  DS_ABObj* CreateRenderObject(const DS_RenderContext& context) override;
  // driftDirection and wobbleDirection from driftAngle.
  void UpdateDriftVectors();

  DS_3D_in_2D_array* renderObject = nullptr;  // made from this copy; not owned
  ResRecord meshRecord;
  ResRecord textureRecord;
  MediaParamT<uint32_t> objectCount{0};
  MediaParamT<uint32_t> objectSize{0};
  // Degrees counter-clockwise on the screen from +x.
  uint32_t driftAngle = 0;
  math::Vec4 driftDirection;   // (cos a, -sin a, 0)
  math::Vec4 wobbleDirection;  // (cos(a + 90), -sin(a + 90), 0)
  MediaParamT<uint32_t> driftSpeed{50};
  MediaParamT<uint32_t> wobbleAmount{0};
  MediaParamT<uint32_t> wobbleChangeRate{0};
  MediaParamT<uint32_t> spinRate{100};
};
