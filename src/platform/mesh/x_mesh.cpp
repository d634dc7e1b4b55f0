#include "platform/mesh/x_mesh.h"

#include <assimp/postprocess.h>
#include <assimp/scene.h>

#include <algorithm>
#include <cmath>
#include <assimp/Importer.hpp>
#include <cstring>
#include <numeric>

namespace gfx {
namespace {

constexpr unsigned kImportFlags =
    aiProcess_PreTransformVertices | aiProcess_JoinIdenticalVertices | aiProcess_Triangulate;

struct Face {
  uint32_t v[3];
  uint32_t attribute;
};

// Assimp hands .x data over right-handed (z negated), with v flipped and faces reversed; undo all
// three and merge every mesh into one, as D3DX loads a file.
bool Convert(const aiScene* scene, MeshData* out) {
  if (!scene || scene->mNumMeshes == 0) return false;
  std::vector<MeshVertex> verts;
  std::vector<Face> faces;
  for (unsigned m = 0; m < scene->mNumMeshes; ++m) {
    const aiMesh* mesh = scene->mMeshes[m];
    if (!(mesh->mPrimitiveTypes & aiPrimitiveType_TRIANGLE)) continue;
    uint32_t base = uint32_t(verts.size());
    for (unsigned i = 0; i < mesh->mNumVertices; ++i) {
      MeshVertex v{};
      const aiVector3D& p = mesh->mVertices[i];
      v.position[0] = p.x;
      v.position[1] = p.y;
      v.position[2] = -p.z;
      if (mesh->HasTextureCoords(0)) {
        v.uv[0] = mesh->mTextureCoords[0][i].x;
        v.uv[1] = 1.0f - mesh->mTextureCoords[0][i].y;
      }
      verts.push_back(v);
    }
    for (unsigned f = 0; f < mesh->mNumFaces; ++f) {
      const aiFace& face = mesh->mFaces[f];
      if (face.mNumIndices != 3) continue;
      faces.push_back({{base + face.mIndices[2], base + face.mIndices[1], base + face.mIndices[0]},
                       mesh->mMaterialIndex});
    }
  }
  if (faces.empty() || verts.size() > 0xFFFF) return false;

  // Attribute sort (stable), then vertices renumbered in order of first use, dropping unused
  // ones: the compact, attribute-sorted order D3DX's optimisation gives.
  std::stable_sort(faces.begin(), faces.end(),
                   [](const Face& a, const Face& b) { return a.attribute < b.attribute; });
  std::vector<int64_t> remap(verts.size(), -1);
  out->vertices.clear();
  out->indices.clear();
  for (const Face& f : faces)
    for (uint32_t idx : f.v) {
      if (remap[idx] < 0) {
        remap[idx] = int64_t(out->vertices.size());
        out->vertices.push_back(verts[idx]);
      }
      out->indices.push_back(uint16_t(remap[idx]));
    }

  // Normals from the faces around each vertex, each weighted by its angle at that vertex.
  std::vector<math::Vec3> sums(out->vertices.size());
  auto pos = [&](uint16_t i) {
    const float* p = out->vertices[i].position;
    return math::Vec3{p[0], p[1], p[2]};
  };
  for (size_t i = 0; i + 2 < out->indices.size(); i += 3) {
    uint16_t a = out->indices[i], b = out->indices[i + 1], c = out->indices[i + 2];
    math::Vec3 n = math::Normalize(math::Cross(pos(b) - pos(a), pos(c) - pos(a)));
    const uint16_t corner[3] = {a, b, c};
    for (int k = 0; k < 3; ++k) {
      math::Vec3 e1 = math::Normalize(pos(corner[(k + 1) % 3]) - pos(corner[k]));
      math::Vec3 e2 = math::Normalize(pos(corner[(k + 2) % 3]) - pos(corner[k]));
      float angle = std::acos(std::clamp(math::Dot(e1, e2), -1.0f, 1.0f));
      sums[corner[k]] = sums[corner[k]] + n * angle;
    }
  }
  for (size_t i = 0; i < sums.size(); ++i) {
    math::Vec3 n = math::Normalize(sums[i]);
    std::memcpy(out->vertices[i].normal, &n, sizeof n);
  }
  math::ComputeBoundingSphere(out->vertices.data(), out->vertices.size(), sizeof(MeshVertex),
                              &out->centre, &out->radius);
  return true;
}

}  // namespace

bool LoadXMesh(const uint8_t* data, size_t size, MeshData* out) {
  *out = MeshData{};
  if (!data || size < 16) return false;
  Assimp::Importer importer;
  const aiScene* scene = importer.ReadFileFromMemory(data, size, kImportFlags, "x");
  if (!Convert(scene, out)) {
    *out = MeshData{};
    return false;
  }
  return true;
}

bool LoadXMeshFile(const std::string& path, MeshData* out) {
  *out = MeshData{};
  Assimp::Importer importer;
  const aiScene* scene = importer.ReadFile(path, kImportFlags);
  if (!Convert(scene, out)) {
    *out = MeshData{};
    return false;
  }
  return true;
}

}  // namespace gfx
