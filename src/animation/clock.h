#pragma once
// An analogue clock: a face and two hands following the local time, placed by a centre point
// and a size in reference pixels instead of the view control's box; and the controllers of its
// face and hands.
#include "animation/animation_controllers.h"
#include "animation/local_time.h"
#include "animation/object_3d_ctrl.h"
#include "params/bindings.h"
#include "render/frame.h"

class DS_ClockConstructor : public DS_3D_Obj_Ctrl {
 public:
  DS_SCENE_LEVEL(DS_ClockConstructor, 1)
  // A new clock stands in the middle of the picture the view knows (none without).
  explicit DS_ClockConstructor(const DS_ViewRecord* view = nullptr);
  DS_ClockConstructor(const DS_ClockConstructor& o);

  std::unique_ptr<DS_3D_Obj_Ctrl> Clone() const override;
  // The quad of the area's edges.
  void GetPlacementQuad(PlacementQuad quad) const override;
  int PlacementDrawFlag() const override { return 1; }
  // Whether the point (reference pixels) lies in the area, edges included.
  bool HitTest(float x, float y) const override;
  // Part 0 the face, part 1 the two hands; both from the object's own mesh, both two-sided.
  // The hands follow the context's time of day.
  void BuildParts(const DS_RenderContext& context, std::vector<DS_MeshPart>& parts) override;
  void AttachInstances(const std::list<FrameTree>& instances,
                       std::vector<DS_MeshPart>& parts) override;
  // The face frame (AC_Static) with the hour and the minute hand as children.
  FrameTree CreateInstance() override;

  // Edges in reference pixels; offsetX and offsetY hold the centre.
  MediaRectangle area;
  DS_ImageFileLink handsTexture{72, u"common_res.dll"};

 private:
  // What the hands read; the computer's local time until the render object hands its own.
  const LocalTimeSource* localTime_;
};

// The clock's body: scaled by the size and moved to the centre, both in reference pixels.
class AC_Static : public DS_AnimationBase {
 public:
  explicit AC_Static(DS_ClockConstructor* owner);
  // world = scale x local x place.
  void Update(DS_Frame& frame) override;

  DS_ClockConstructor* owner;
  math::Matrix scale;
  math::Matrix place;

 private:
  // Either change moves the owner's area edges to centre -/+ size / 2.
  void OnSize(uint32_t size);
  void OnCentre();
  void PlaceArea();

  BindingSet bindings;
};

// A clock hand following the time of day the source reads (not owned; it outlives the hand).
class AC_ClockArrow : public DS_AnimationBase {
 public:
  AC_ClockArrow(bool hourHand, const LocalTimeSource& localTime)
      : hourHand(hourHand), localTime_(localTime) {}
  // world = local x RotationY(angle); when the time cannot be read the hand keeps its angle.
  void Update(DS_Frame& frame) override;
  // Degrees for a time of day.
  static float HandAngle(bool hourHand, int hours, int minutes, int seconds);

  bool hourHand;
  float angle = 0.0f;  // degrees, clockwise from 12 on the screen

 private:
  const LocalTimeSource& localTime_;
};
