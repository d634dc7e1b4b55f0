/*
 * Builds the butterfly's two mesh parts and, for each instance, a body frame run by AC_Butterfly
 * with two child wing frames that take the wing controllers it made.
 */
#include "animation/animation_controllers.h"
#include "animation/butterfly.h"

// Part 0 is the body texture and mesh, and part 1 is the object's own texture and mesh. Only the
// wings are double-sided.
void DS_ButterflyConstructor::BuildParts(std::vector<DS_MeshPart>& parts) {
  parts.clear();
  parts.resize(2);
  SetPart(parts[0], bodyTexture, bodyMesh);
  SetPart(parts[1], texture, mesh);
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
