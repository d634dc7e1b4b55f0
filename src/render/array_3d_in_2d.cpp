/*
 * Builds the swarm render object. It owns the constructor copy and takes its texture and a
 * 32-byte-vertex mesh from the cache. A count binding makes or removes the child frames. Update
 * keeps the time the objects' animations move by and then calls UpdateWorld on the mesh part.
 */
#include "render/array_3d_in_2d.h"

#include <algorithm>

#include "animation/animation_controllers.h"
#include "constructors/objects_3d_in_2d.h"
#include "lights/light_2d.h"
#include "player/resource_cache.h"
#include "render/render_context.h"

DS_3D_in_2D_array::DS_3D_in_2D_array(const DS_RenderContext& context,
                                     std::unique_ptr<DS_3D_in_2D_array_Constructor> copy)
    : arrayCtrl(std::move(copy)) {
  // The copy and this object point at each other, and the copy lives exactly as long as this
  // object does.
  owner = arrayCtrl.get();
  arrayCtrl->renderObject = this;
  meshPart.texture = context.cache.GetImageTexture(arrayCtrl->textureRecord).texture;
  // Position, normal and one texture coordinate pair: 32 bytes a vertex.
  const MeshBuffers mesh = context.cache.GetMesh(arrayCtrl->meshRecord, sizeof(DX_V::PNT));
  meshPart.vertexBuffer = mesh.vertexBuffer;
  meshPart.indexBuffer = mesh.indexBuffer;
  meshPart.vertexCount = static_cast<int>(mesh.vertexCount);
  meshPart.triangleCount = static_cast<int>(mesh.faceCount);
  meshPart.primitiveType = gfx::PrimitiveType::TriangleList;
  // origin packs four floats: [0] the radius and [1..3] the centre. A mesh that failed to load
  // leaves all four at zero.
  meshPart.origin[0] = mesh.radius;
  std::copy(std::begin(mesh.centre), std::end(mesh.centre), meshPart.origin + 1);
  // Runs the handler at once with the current count: the first objects are made here.
  bindings.Bind(arrayCtrl->objectCount, this, &DS_3D_in_2D_array::OnCount);
}

DS_3D_in_2D_array::~DS_3D_in_2D_array() {
  // The list holds raw pointers owned here; clearing the list alone would not free the frames.
  for (DS_Frame* object : meshPart.children) delete object;
}

void DS_3D_in_2D_array::OnCount(uint32_t n) {
  // A count of 5000 is clamped and makes 1024 objects.
  n = std::min(n, kMaxObjects);
  std::list<DS_Frame*>& objects = meshPart.children;
  while (objects.size() < n) {
    auto* object = new DS_Frame;
    std::copy(std::begin(meshPart.origin), std::end(meshPart.origin), object->origin);
    object->animation = std::make_unique<DS_LeafFallAnim>(*arrayCtrl, animationTime);
    // The mesh turns about its own centre.
    object->local =
        math::Translation(-meshPart.origin[1], -meshPart.origin[2], -meshPart.origin[3]);
    objects.push_back(object);
  }
  while (objects.size() > n) {
    // Each frame is deleted before its pointer leaves the list, so none leaks.
    delete objects.front();
    objects.pop_front();
  }
}

void DS_3D_in_2D_array::Render(DS_2D_Light& target) { target.DrawMeshListTwoSided(meshPart); }

void DS_3D_in_2D_array::Update(float time) {
  animationTime = time;
  meshPart.UpdateWorld(nullptr);
}
