/*
 * Creates the object array and fills mesh parts through the current document resource manager
 * instead of a context. SetPart does nothing when no manager is current, leaving the part as it
 * was. AttachRootsAndChildren puts every instance root in part 0 and each root's children in part
 * 1.
 */
#include "animation/object_3d_ctrl.h"
#include "document/doc_res_manager.h"
#include "player/resource_cache.h"

DS_ABObj* DS_3D_Obj_Ctrl::CreateRenderObject() { return new DS_3DObjArray(Clone()); }

void DS_3D_Obj_Ctrl::SetPart(DS_MeshPart& part, const DS_ImageFileLink& picture,
                             const DS_MeshFile& mesh) {
  DS_DocResManager* manager = DS_DocResManager::Current();
  if (!manager) return;
  const ImageFrames& frames = manager->GetImageFrames(picture);
  // The first frame is cast to a texture; an empty set leaves none.
  part.texture =
      frames.frames.empty() ? nullptr : std::static_pointer_cast<gfx::Texture>(frames.frames[0]);
  // Position, normal and one texture coordinate pair: 32 bytes a vertex.
  const doc::MeshResult& result = manager->GetMesh(mesh, sizeof(DX_V::PNT));
  const auto buffers = std::static_pointer_cast<MeshBuffers>(result.mesh);
  part.vertexBuffer = buffers ? buffers->vertexBuffer : nullptr;
  part.indexBuffer = buffers ? buffers->indexBuffer : nullptr;
  part.vertexCount = buffers ? static_cast<int>(buffers->vertexCount) : 0;
  part.triangleCount = buffers ? static_cast<int>(buffers->faceCount) : 0;
  part.primitiveType = gfx::PrimitiveType::TriangleList;
}

void DS_3D_Obj_Ctrl::AttachRootsAndChildren(const std::list<FrameTree>& instances,
                                            std::vector<DS_MeshPart>& parts) {
  // Requires at least two parts; clearing first keeps repeated calls free of duplicates.
  parts[0].instanceFrames.clear();
  parts[1].instanceFrames.clear();
  for (const FrameTree& root : instances) {
    for (DS_Frame* child : root->children) parts[1].instanceFrames.push_back(child);
    parts[0].instanceFrames.push_back(root.get());
  }
}
