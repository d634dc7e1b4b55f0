#include "animation/object_3d_ctrl.h"

#include "document/doc_res_manager.h"
#include "player/resource_cache.h"

DS_3D_Obj_Ctrl::DS_3D_Obj_Ctrl(const DS_3D_Obj_Ctrl& o)
    : DS_ViewObjCtrl(o), count(o.count), size(o.size), texture(o.texture), mesh(o.mesh) {}

void DS_3D_Obj_Ctrl::Serialize(doc::Archive& ar, uint32_t) {
  doc::Field(ar, "count", count);
  doc::Field(ar, "size", size);
  texture.Serialize(ar, "texture");
  mesh.Serialize(ar, "mesh");
  doc::LevelScope base(ar, DS_ViewObjCtrl::kClassName, DS_ViewObjCtrl::kVersion);
  DS_ViewObjCtrl::Serialize(ar, base.version);
}

DS_ABObj* DS_3D_Obj_Ctrl::CreateRenderObject(const DS_RenderContext& context) {
  return new DS_3DObjArray(context, Clone());
}

void DS_3D_Obj_Ctrl::SetPart(DS_DocResManager& resources, DS_MeshPart& part,
                             const DS_ImageFileLink& picture, const DS_MeshFile& mesh) {
  const ImageFrames& frames = resources.GetImageFrames(picture);
  part.texture =
      frames.frames.empty() ? nullptr : std::static_pointer_cast<gfx::Texture>(frames.frames[0]);
  // Position, normal and one texture coordinate pair: 32 bytes a vertex.
  const doc::MeshResult& result = resources.GetMesh(mesh, sizeof(DX_V::PNT));
  const auto buffers = std::static_pointer_cast<MeshBuffers>(result.mesh);
  part.vertexBuffer = buffers ? buffers->vertexBuffer : nullptr;
  part.indexBuffer = buffers ? buffers->indexBuffer : nullptr;
  part.vertexCount = buffers ? static_cast<int>(buffers->vertexCount) : 0;
  part.triangleCount = buffers ? static_cast<int>(buffers->faceCount) : 0;
  part.primitiveType = gfx::PrimitiveType::TriangleList;
}

void DS_3D_Obj_Ctrl::AttachRootsAndChildren(const std::list<FrameTree>& instances,
                                            std::vector<DS_MeshPart>& parts) {
  parts[0].instanceFrames.clear();
  parts[1].instanceFrames.clear();
  for (const FrameTree& root : instances) {
    for (DS_Frame* child : root->children) parts[1].instanceFrames.push_back(child);
    parts[0].instanceFrames.push_back(root.get());
  }
}
