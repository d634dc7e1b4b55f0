#pragma once
// `.x` meshes (text, binary and compressed) as the scene expects D3DX to load them: every mesh of
// the file merged into one in Direct3D's conventions (see x_file.h), 32-byte position-normal-UV
// vertices with normals computed again from the faces, 16-bit indices in an optimised order,
// and the bounding sphere.
#include <cstdint>
#include <string>
#include <vector>

#include "platform/math/d3dx_math.h"

namespace gfx {

struct MeshVertex {
  float position[3];
  float normal[3];
  float uv[2];
};
static_assert(sizeof(MeshVertex) == 32);

struct MeshData {
  std::vector<MeshVertex> vertices;
  std::vector<uint16_t> indices;  // three per face
  uint32_t FaceCount() const { return uint32_t(indices.size() / 3); }
  math::Vec3 centre;
  float radius = 0;
  bool empty() const { return vertices.empty() || indices.empty(); }
};

// False (and an empty mesh) for anything that is not a readable `.x` mesh within the budgets of
// x_file.h.
bool LoadXMesh(const uint8_t* data, size_t size, MeshData* out);
bool LoadXMeshFile(const std::string& path, MeshData* out);

}  // namespace gfx
