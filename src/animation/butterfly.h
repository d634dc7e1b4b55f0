#pragma once
// The butterfly: a body part and a wing part, each instance a body frame with two wing frames.
#include "animation/object_3d_ctrl.h"

class DS_ButterflyConstructor : public DS_3D_Obj_Ctrl {
 public:
  DS_SCENE_LEVEL(DS_ButterflyConstructor, 1)
  DS_ButterflyConstructor();
  DS_ButterflyConstructor(const DS_ButterflyConstructor& o);

  // Part 0 the body, part 1 the wings (drawn from both sides).
  void BuildParts(DS_DocResManager& resources, std::vector<DS_MeshPart>& parts) override;
  // The bodies to part 0, the wings of every body to part 1.
  void AttachInstances(const std::list<FrameTree>& instances,
                       std::vector<DS_MeshPart>& parts) override;
  // A body frame driven by an AC_Butterfly, with its left and right wing frames as children.
  FrameTree CreateInstance() override;
  std::unique_ptr<DS_3D_Obj_Ctrl> Clone() const override;

  DS_ImageFileLink bodyTexture{6, u"common_res.dll"};
  DS_MeshFile bodyMesh{68, u"common_res.dll"};
  // Stored, copied and written, but playback never looks at them.
  UINTSclaleTo<float> reservedA{50};
  UINTSclaleTo<float> reservedB{50};
};
