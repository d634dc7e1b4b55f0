/*
 * Sets up the clock object and animates it. The constructor object centres a square placement area
 * of the size setting on the view's reference centre. For each instance, it builds a face frame
 * driven by AC_Static, with hour and minute hand frames driven by AC_ClockArrow. AC_Static keeps
 * the area's edges, its scale and its placement in step with the size and area bindings. Each hand
 * reads the local time through the source it was given: the system time until BuildParts points
 * localTime_ at the render context's source, which later CreateInstance calls hand on.
 */
#include "animation/clock.h"

#include "render/render_context.h"

namespace {
// This is a namespace-level object, so localTime_ can point at it for as long as any constructor
// object lives.
const LocalTimeSource kSystemTime = SystemLocalTime;
}  // namespace

DS_ClockConstructor::DS_ClockConstructor(const DS_ViewRecord* view) : localTime_(&kSystemTime) {
  // Face and hands share one mesh; the face has its own picture.
  texture = DS_ImageFileLink(71, u"common_res.dll");
  mesh = DS_MeshFile(70, u"common_res.dll");
  size.SetDefault(400);

  // Without a view, the centre is (0, 0). Example: with a size value of 400 and a 1920 x 1080
  // reference, the centre (960, 540) gives left 760, right 1160, top 340 and bottom 740.
  const int32_t cx = view ? view->referenceWidth / 2 : 0;
  const int32_t cy = view ? view->referenceHeight / 2 : 0;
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
  // Only a pointer is kept, so the context's localTime must outlive any later CreateInstance call
  // that dereferences it.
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
  // The face is shrunk to a hundredth and turned a quarter about x. AC_Static's scale by the size
  // setting brings it back up, so a size of 400 gives an overall factor of 4.
  face->local = math::Scaling(0.01f, 0.01f, 0.01f) * math::RotationX(1.5707963705062866f);
  face->animation = std::make_unique<AC_Static>(this);
  auto* hour = new DS_Frame;
  // The hands reuse the face's mesh, squeezed into thin strips and moved along z. The minute hand
  // is longer (0.38) and further out (13) than the hour hand (0.3 and 10).
  hour->local = math::Scaling(0.01f, 1, 0.3f) * math::Translation(0, 0, 10);
  hour->animation = std::make_unique<AC_ClockArrow>(true, *localTime_);
  auto* minute = new DS_Frame;
  minute->local = math::Scaling(0.01f, 1, 0.38f) * math::Translation(0, 0, 13);
  minute->animation = std::make_unique<AC_ClockArrow>(false, *localTime_);
  face->children = {hour, minute};
  return face;
}

// ---- clock ----

AC_Static::AC_Static(DS_ClockConstructor* owner) : owner(owner) {
  place = math::Translation(static_cast<float>(owner->area.offsetX.value),
                            static_cast<float>(owner->area.offsetY.value), 0);
  // The size binding runs at once and sets the scale.
  bindings.Bind(owner->size, this, &AC_Static::OnSize);
  // Any change of the area re-derives its edges from the centre and size and moves the face to the
  // new centre.
  bindings.Bind(owner->area, this, &AC_Static::OnCentre);
}

void AC_Static::Update(DS_Frame& frame) { frame.world = scale * frame.local * place; }

// The four edges are always rewritten from the centre and the size, so edge values set elsewhere
// do not survive a change of size or area.
void AC_Static::PlaceArea() {
  const int32_t half = static_cast<int32_t>(owner->size.value / 2);
  const int32_t cx = owner->area.offsetX.value, cy = owner->area.offsetY.value;
  owner->area.left.SetValue(cx - half);
  owner->area.right.SetValue(cx + half);
  owner->area.top.SetValue(cy - half);
  owner->area.bottom.SetValue(cy + half);
}

void AC_Static::OnSize(uint32_t size) {
  PlaceArea();
  const float s = static_cast<float>(size);
  scale = math::Scaling(s, s, s);
}

void AC_Static::OnCentre() {
  PlaceArea();
  place = math::Translation(static_cast<float>(owner->area.offsetX.value),
                            static_cast<float>(owner->area.offsetY.value), 0);
}

float AC_ClockArrow::HandAngle(bool hourHand, int hours, int minutes, int seconds) {
  // The hour hand turns 30 degrees per hour plus half a degree per minute, so 15:30 gives (3 +
  // 0.5) x 30 = 105. The minute hand turns 6 degrees per minute plus a tenth per second, so 30 min
  // 30 s gives 183.
  if (hourHand) return (static_cast<float>(hours % 12) + static_cast<float>(minutes) / 60) * 30;
  return (static_cast<float>(seconds) / 60 + static_cast<float>(minutes)) * 6;
}

void AC_ClockArrow::Update(DS_Frame& frame) {
  // The frame's world is multiplied by its parent's after this: it has to be written every
  // time, or a hand left alone would be carried off by its face once per frame.
  TimeOfDay now;
  // With no source, or when the read fails, the hand keeps the last angle it computed.
  if (localTime_ && localTime_(now))
    angle = HandAngle(hourHand, now.hours, now.minutes, now.seconds);
  frame.world = frame.local * math::RotationY(Radians(angle));
}
