#pragma once
// An analogue clock: a face and two hands following the local time, placed by a centre point
// and a size in reference pixels instead of the view control's box.
#include "animation/object_3d_ctrl.h"

class DS_ClockConstructor : public DS_3D_Obj_Ctrl {
 public:
  DS_SCENE_LEVEL(DS_ClockConstructor, 1)
  DS_ClockConstructor();
  DS_ClockConstructor(const DS_ClockConstructor& o);

  std::unique_ptr<DS_3D_Obj_Ctrl> Clone() const override;
  // The quad of the area's edges.
  void GetPlacementQuad(PlacementQuad quad) const override;
  int PlacementDrawFlag() const override { return 1; }
  // Part 0 the face, part 1 the two hands; both from the object's own mesh, both two-sided.
  void BuildParts(DS_DocResManager& resources, std::vector<DS_MeshPart>& parts) override;
  void AttachInstances(const std::list<FrameTree>& instances,
                       std::vector<DS_MeshPart>& parts) override;
  // The face frame (AC_Static) with the hour and the minute hand as children.
  FrameTree CreateInstance() override;

  // Edges in reference pixels; offsetX and offsetY hold the centre.
  MediaRectangle area;
  DS_ImageFileLink handsTexture{72, u"common_res.dll"};
};
