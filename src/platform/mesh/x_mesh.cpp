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

// Reorders faces so that consecutive faces share vertices still in a post-transform cache: a
// greedy pass that always takes the face whose vertices score best, scoring recently used
// vertices and vertices with few faces left higher (the usual linear-time heuristic).
void OptimizeForVertexCache(Face* faces, size_t count, size_t vertexCount) {
  constexpr int kCache = 32;
  if (count < 2) return;
  struct Vert {
    std::vector<uint32_t> faces;
    int remaining = 0;
    int cachePos = -1;
    float score = 0;
  };
  std::vector<Vert> verts(vertexCount);
  for (size_t f = 0; f < count; ++f)
    for (uint32_t v : faces[f].v) verts[v].faces.push_back(uint32_t(f));
  for (Vert& v : verts) v.remaining = int(v.faces.size());
  auto vertexScore = [](const Vert& v) {
    if (v.remaining == 0) return -1.0f;
    float s = 0;
    if (v.cachePos >= 0)
      s = v.cachePos < 3 ? 0.75f : std::pow(1.0f - float(v.cachePos - 3) / (kCache - 3), 1.5f);
    return s + 2.0f / std::sqrt(float(v.remaining));
  };
  for (Vert& v : verts) v.score = vertexScore(v);
  std::vector<float> faceScore(count);
  std::vector<bool> added(count, false);
  auto scoreFace = [&](size_t f) {
    faceScore[f] = verts[faces[f].v[0]].score + verts[faces[f].v[1]].score + verts[faces[f].v[2]].score;
  };
  for (size_t f = 0; f < count; ++f) scoreFace(f);

  std::vector<Face> order;
  order.reserve(count);
  std::vector<uint32_t> cache;
  size_t scan = 0;
  int64_t best = -1;
  while (order.size() < count) {
    if (best < 0) {  // nothing in the cache has faces left: go on with the next face in order
      while (added[scan]) ++scan;
      best = int64_t(scan);
    }
    size_t f = size_t(best);
    added[f] = true;
    order.push_back(faces[f]);
    std::vector<uint32_t> next(faces[f].v, faces[f].v + 3);
    for (uint32_t v : faces[f].v) {
      Vert& vt = verts[v];
      vt.remaining--;
      vt.faces.erase(std::find(vt.faces.begin(), vt.faces.end(), uint32_t(f)));
    }
    for (uint32_t c : cache)
      if (std::find(next.begin(), next.end(), c) == next.end()) next.push_back(c);
    for (size_t i = 0; i < next.size(); ++i) {
      verts[next[i]].cachePos = i < kCache ? int(i) : -1;
      verts[next[i]].score = vertexScore(verts[next[i]]);
    }
    if (next.size() > kCache) next.resize(kCache);
    cache = std::move(next);
    best = -1;
    float top = -1e30f;
    for (uint32_t c : cache)
      for (uint32_t g : verts[c].faces) {
        scoreFace(g);
        if (faceScore[g] > top) top = faceScore[g], best = int64_t(g);
      }
  }
  std::copy(order.begin(), order.end(), faces);
}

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

  // Attribute sort (stable), faces reordered for the vertex cache within each attribute, then
  // vertices renumbered in order of first use, dropping unused ones: the compact,
  // attribute-sorted, cache-friendly order D3DX's optimisation gives.
  std::stable_sort(faces.begin(), faces.end(),
                   [](const Face& a, const Face& b) { return a.attribute < b.attribute; });
  for (size_t begin = 0; begin < faces.size();) {
    size_t end = begin;
    while (end < faces.size() && faces[end].attribute == faces[begin].attribute) ++end;
    OptimizeForVertexCache(&faces[begin], end - begin, verts.size());
    begin = end;
  }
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
