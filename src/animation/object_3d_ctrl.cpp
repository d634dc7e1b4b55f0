/*
 * Implements the 3D object constructor and its render object. CreateRenderObject hands a clone to
 * a DS_3DObjArray, which builds the mesh parts once. The array then keeps its instance list in
 * step with the count through a binding, and after each count change the constructor refills the
 * parts' frame lists. Each frame, Update advances the constructor's clock and then the world
 * matrices, and Render draws the parts in order.
 */
#include "animation/object_3d_ctrl.h"

#include <algorithm>

#include "document/doc_res_manager.h"
#include "player/resource_cache.h"
#include "render/abrender.h"
#include "render/render_context.h"

DS_3D_Obj_Ctrl::DS_3D_Obj_Ctrl(const DS_3D_Obj_Ctrl& o)
    : DS_ViewObjCtrl(o), count(o.count), size(o.size), texture(o.texture), mesh(o.mesh) {}

// The object's own fields come first, then the view level inside its own level scope, read and
// written in the same order.
void DS_3D_Obj_Ctrl::Serialize(doc::Archive& ar, uint32_t) {
  doc::Field(ar, "count", count);
  doc::Field(ar, "size", size);
  texture.Serialize(ar, "texture");
  mesh.Serialize(ar, "mesh");
  doc::LevelScope base(ar, DS_ViewObjCtrl::kClassName, DS_ViewObjCtrl::kVersion);
  DS_ViewObjCtrl::Serialize(ar, base.version);
}

DS_ABObj* DS_3D_Obj_Ctrl::CreateRenderObject(const DS_RenderContext& context) {
  PlayIn(context.scene);
  return new DS_3DObjArray(context, Clone());
}

void DS_3D_Obj_Ctrl::SetPart(DS_DocResManager& resources, DS_MeshPart& part,
                             const DS_ImageFileLink& picture, const DS_MeshFile& mesh) {
  const ImageFrames& frames = resources.GetImageFrames(picture);
  // An image set with no frames leaves the part untextured.
  part.texture = frames.frames.empty() ? nullptr : frames.frames[0];
  // Position, normal and one texture coordinate pair: 32 bytes a vertex.
  const doc::MeshResult& result = resources.GetMesh(mesh, sizeof(DX_V::PNT));
  const doc::MeshHandle& buffers = result.mesh;
  // Without mesh buffers the part gets null buffers and zero vertices and triangles.
  part.vertexBuffer = buffers ? buffers->vertexBuffer : nullptr;
  part.indexBuffer = buffers ? buffers->indexBuffer : nullptr;
  part.vertexCount = buffers ? static_cast<int>(buffers->vertexCount) : 0;
  part.triangleCount = buffers ? static_cast<int>(buffers->faceCount) : 0;
  part.primitiveType = gfx::PrimitiveType::TriangleList;
}

void DS_3D_Obj_Ctrl::AttachRootsAndChildren(const std::list<FrameTree>& instances,
                                            std::vector<DS_MeshPart>& parts) {
  // Parts 0 and 1 must exist. Both lists are rebuilt from scratch, so repeated calls add no
  // duplicates.
  parts[0].instanceFrames.clear();
  parts[1].instanceFrames.clear();
  for (const FrameTree& root : instances) {
    for (DS_Frame* child : root->children) parts[1].instanceFrames.push_back(child);
    parts[0].instanceFrames.push_back(root.get());
  }
}

// ---- the object array ----

DS_3DObjArray::DS_3DObjArray(const DS_RenderContext& context,
                             std::unique_ptr<DS_3D_Obj_Ctrl> control)
    : objectCtrl(std::move(control)), device_(context.device) {
  owner = objectCtrl.get();
  objectCtrl->BuildParts(context, parts);
  // Runs the handler at once with the current count: the first instances are made here.
  bindings.Bind(objectCtrl->count, this, &DS_3DObjArray::OnCount);
}

// The instances go first: their controllers are bound to settings of objectCtrl.
DS_3DObjArray::~DS_3DObjArray() { instances.clear(); }

void DS_3DObjArray::OnCount(uint32_t n) {
  // Example: a count of 5000 makes 1024 instances.
  n = std::min(n, kMaxInstances);
  while (instances.size() < n) instances.push_back(objectCtrl->CreateInstance());
  while (instances.size() > n) instances.pop_front();
  objectCtrl->AttachInstances(instances, parts);
}

void DS_3DObjArray::Render(DS_ABRender& target) {
  for (const DS_MeshPart& part : parts) target.DrawMeshList(part);
}

void DS_3DObjArray::DrawPlacement(DS_ABRender& target, int arg) {
  PlacementQuad quad;
  objectCtrl->GetPlacementQuad(quad);
  DS_SimpleMesh<DX_V::PC> mesh;
  SetQuadPC(device_, mesh, 0x88000000u, quad);
  target.DrawPointSprites(mesh, objectCtrl->PlacementDrawFlag(), arg != 0);
}

void DS_3DObjArray::Update(float time) {
  objectCtrl->AdvanceClock(time);
  // Each instance tree is updated from its root, with no parent frame.
  for (const FrameTree& root : instances) root->UpdateWorld(nullptr);
}

bool DS_3DObjArray::HitTest(const int point[2]) {
  // The point's coordinates become floats for the constructor's own test.
  return objectCtrl->HitTest(static_cast<float>(point[0]), static_cast<float>(point[1]));
}
