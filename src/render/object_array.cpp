/*
 * Implements the 3D object array. The constructor builds the mesh parts once, then the count
 * binding keeps the list of frame-tree instances in step with the constructor's count. Each update
 * advances the constructor's clock before recomputing every instance's world matrices from its
 * root.
 */
#include "render/object_array.h"

#include <algorithm>

#include "animation/object_3d_ctrl.h"
#include "lights/light_2d.h"
#include "render/render_context.h"

void FrameTreeDelete::operator()(DS_Frame* root) const {
  if (!root) return;
  for (DS_Frame* child : root->children) (*this)(child);
  delete root;
}

DS_3DObjArray::DS_3DObjArray(const DS_RenderContext& context,
                             std::unique_ptr<DS_3D_Obj_Ctrl> control)
    : objectCtrl(std::move(control)), device_(context.device) {
  owner = objectCtrl.get();
  objectCtrl->BuildParts(context.resources, parts);
  // Runs the handler at once with the current count: the first instances are made here.
  bindings.Bind(objectCtrl->count, this, &DS_3DObjArray::OnCount);
}

// The instances go first: their controllers are bound to settings of objectCtrl.
DS_3DObjArray::~DS_3DObjArray() { instances.clear(); }

void DS_3DObjArray::OnCount(uint32_t n) {
  // A count of 5000 is cut to 1024 before any instance is made.
  n = std::min(n, kMaxInstances);
  while (instances.size() < n) instances.push_back(objectCtrl->CreateInstance());
  while (instances.size() > n) instances.pop_front();
  // This runs after every count change, even when nothing was added or removed.
  objectCtrl->AttachInstances(instances, parts);
}

void DS_3DObjArray::Render(DS_2D_Light& target) {
  for (const DS_MeshPart& part : parts) target.DrawMeshList(part);
}

void DS_3DObjArray::DrawPlacement(DS_2D_Light& target, int arg) {
  PlacementQuad quad;
  objectCtrl->GetPlacementQuad(quad);
  DS_SimpleMesh<DX_V::PC> mesh;
  // A throwaway quad over the placement quad in translucent black (alpha byte 0x88).
  SetQuadPC(device_, mesh, 0x88000000u, quad);
  target.DrawPointSprites(mesh, objectCtrl->PlacementDrawFlag(), arg != 0);
}

void DS_3DObjArray::Update(float time) {
  objectCtrl->AdvanceClock(time);
  for (const FrameTree& root : instances) root->UpdateWorld(nullptr);
}

bool DS_3DObjArray::HitTest(const int point[2]) {
  return objectCtrl->HitTest(static_cast<float>(point[0]), static_cast<float>(point[1]));
}
