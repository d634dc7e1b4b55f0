#pragma once
// The geometry of an `.x` file as D3DX loads it: every mesh of the file (at the top level or in
// frames) in one list, positions moved by their frames' transforms, polygons split into
// triangle fans, a vertex for each pair of position and normal the faces use, and each face's
// attribute (its mesh's material, numbered across the file). Templates and objects other than
// frames, frame transforms, meshes, normals, texture coordinates and material lists are skipped.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "platform/math/d3dx_math.h"

namespace gfx {

// Per file: the vertices 16-bit indices can reach, and twice as many triangles (a closed
// surface has about two per vertex).
constexpr uint32_t kMaxXVertices = 0xFFFF;
constexpr uint32_t kMaxXTriangles = 2 * 0x10000;
// The compressed forms inflate to at most this many bytes.
constexpr size_t kMaxXInflated = 16u << 20;

struct XVertex {
  math::Vec3 position;
  float uv[2] = {0, 0};
};

struct XTriangle {
  uint32_t vertex[3];  // in Direct3D's winding (clockwise in front)
  uint32_t attribute;
};

struct XGeometry {
  std::vector<XVertex> vertices;
  std::vector<XTriangle> triangles;
};

// False for anything that is not a complete `.x` file within the budgets above, or one with
// no triangles.
bool ReadXFile(const uint8_t* data, size_t size, XGeometry* out);

}  // namespace gfx
