// Any bytes given to the `.x` mesh loader (text, binary or compressed) either load to a mesh
// whose indices all name its vertices, or to none: no crash, no read past the input, no
// allocation beyond the budgets.
#include <cstdlib>

#include "platform/mesh/x_file.h"
#include "platform/mesh/x_mesh.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  gfx::MeshData mesh;
  if (!gfx::LoadXMesh(data, size, &mesh)) {
    if (!mesh.empty()) std::abort();
    return 0;
  }
  if (mesh.empty() || mesh.indices.size() % 3 != 0 || mesh.vertices.size() > gfx::kMaxXVertices ||
      mesh.FaceCount() > gfx::kMaxXTriangles)
    std::abort();
  for (uint16_t i : mesh.indices)
    if (i >= mesh.vertices.size()) std::abort();
  return 0;
}
