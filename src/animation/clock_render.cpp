/*
 * Sets up the clock's two mesh parts and makes each clock instance: a face frame animated by
 * AC_Static, with an hour hand and a minute hand frame, each an AC_ClockArrow, as its children.
 */
#include "animation/animation_controllers.h"
#include "animation/clock.h"

void DS_ClockConstructor::BuildParts(std::vector<DS_MeshPart>& parts) {
  parts.clear();
  parts.resize(2);
  SetPart(parts[0], texture, mesh);
  SetPart(parts[1], handsTexture, mesh);
  parts[0].doubleSided = parts[1].doubleSided = true;
}

void DS_ClockConstructor::AttachInstances(const std::list<FrameTree>& instances,
                                          std::vector<DS_MeshPart>& parts) {
  AttachRootsAndChildren(instances, parts);
}

FrameTree DS_ClockConstructor::CreateInstance() {
  FrameTree face(new DS_Frame);
  // Shrinks the mesh a hundredfold and turns it a quarter turn about X.
  face->local = math::Scaling(0.01f, 0.01f, 0.01f) * math::RotationX(1.5707963705062866f);
  face->animation = std::make_unique<AC_Static>(this);
  auto* hour = new DS_Frame;
  hour->local = math::Scaling(0.01f, 1, 0.3f) * math::Translation(0, 0, 10);
  hour->animation = std::make_unique<AC_ClockArrow>(true);
  auto* minute = new DS_Frame;
  minute->local = math::Scaling(0.01f, 1, 0.38f) * math::Translation(0, 0, 13);
  minute->animation = std::make_unique<AC_ClockArrow>(false);
  // Part 0 later draws this face, and part 1 draws the two hands.
  face->children = {hour, minute};
  return face;
}
