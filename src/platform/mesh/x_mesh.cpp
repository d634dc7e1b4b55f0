#include "platform/mesh/x_mesh.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>

#include "platform/files/read_file.h"
#include "platform/mesh/x_file.h"

namespace gfx {
namespace {

// `.x` files read from a path are refused beyond this size before they are read.
constexpr uint64_t kMaxXFileBytes = 64u << 20;

struct Face {
  uint32_t v[3];
  uint32_t attribute;
};

// Reorders faces so that consecutive faces share vertices still in a post-transform cache: a
// greedy pass that always takes the face whose vertices score best, scoring recently used
// vertices and vertices with few faces left higher (the usual linear-time heuristic). Only the
// first kScanFaces remaining faces of each cached vertex are scored, so a vertex shared by a
// great many faces cannot make the pass quadratic.
void OptimizeForVertexCache(Face* faces, size_t count) {
  constexpr int kCache = 32;
  constexpr size_t kScanFaces = 64;
  if (count < 2) return;
  // The vertices the faces use, numbered in ascending order.
  std::vector<uint32_t> ids;
  ids.reserve(count * 3);
  for (size_t f = 0; f < count; ++f) ids.insert(ids.end(), faces[f].v, faces[f].v + 3);
  std::sort(ids.begin(), ids.end());
  ids.erase(std::unique(ids.begin(), ids.end()), ids.end());
  std::vector<std::array<uint32_t, 3>> corner(count);
  for (size_t f = 0; f < count; ++f)
    for (int k = 0; k < 3; ++k)
      corner[f][k] =
          uint32_t(std::lower_bound(ids.begin(), ids.end(), faces[f].v[k]) - ids.begin());
  const size_t vertexCount = ids.size();

  // Faces of each vertex in ascending order (one array, a range per vertex), and per vertex the
  // start of the part that may still hold faces not yet taken.
  std::vector<uint32_t> rangeEnd(vertexCount + 1, 0);
  for (const auto& c : corner)
    for (uint32_t v : c) ++rangeEnd[v + 1];
  for (size_t v = 0; v < vertexCount; ++v) rangeEnd[v + 1] += rangeEnd[v];
  std::vector<uint32_t> begin(rangeEnd.begin(), rangeEnd.end() - 1);
  std::vector<uint32_t> facesOf(rangeEnd.back());
  {
    std::vector<uint32_t> fill = begin;
    for (size_t f = 0; f < count; ++f)
      for (uint32_t v : corner[f]) facesOf[fill[v]++] = uint32_t(f);
  }
  rangeEnd.erase(rangeEnd.begin());

  std::vector<int> remaining(vertexCount), cachePos(vertexCount, -1);
  for (size_t v = 0; v < vertexCount; ++v) remaining[v] = int(rangeEnd[v] - begin[v]);
  auto vertexScore = [&](uint32_t v) {
    if (remaining[v] == 0) return -1.0f;
    float s = 0;
    if (cachePos[v] >= 0)
      s = cachePos[v] < 3 ? 0.75f : std::pow(1.0f - float(cachePos[v] - 3) / (kCache - 3), 1.5f);
    return s + 2.0f / std::sqrt(float(remaining[v]));
  };
  std::vector<float> score(vertexCount);
  for (uint32_t v = 0; v < vertexCount; ++v) score[v] = vertexScore(v);
  std::vector<float> faceScore(count);
  std::vector<bool> added(count, false);
  auto scoreFace = [&](size_t f) {
    faceScore[f] = score[corner[f][0]] + score[corner[f][1]] + score[corner[f][2]];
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
    const size_t f = size_t(best);
    added[f] = true;
    order.push_back(faces[f]);
    std::vector<uint32_t> next(corner[f].begin(), corner[f].end());
    for (uint32_t v : corner[f]) remaining[v]--;
    for (uint32_t c : cache)
      if (std::find(next.begin(), next.end(), c) == next.end()) next.push_back(c);
    for (size_t i = 0; i < next.size(); ++i) {
      cachePos[next[i]] = i < kCache ? int(i) : -1;
      score[next[i]] = vertexScore(next[i]);
    }
    if (next.size() > kCache) next.resize(kCache);
    cache = std::move(next);
    best = -1;
    float top = -1e30f;
    for (uint32_t c : cache) {
      // The first faces of c not yet taken; taken ones passed on the way are dropped for good.
      uint32_t kept[kScanFaces];
      size_t live = 0, i = begin[c];
      for (; i < rangeEnd[c] && live < kScanFaces; ++i) {
        const uint32_t g = facesOf[i];
        if (added[g]) continue;
        kept[live++] = g;
        scoreFace(g);
        if (faceScore[g] > top) top = faceScore[g], best = int64_t(g);
      }
      begin[c] = uint32_t(i - live);
      std::copy(kept, kept + live, facesOf.begin() + begin[c]);
    }
  }
  std::copy(order.begin(), order.end(), faces);
}

// The optimisation D3DX gives a loaded mesh (attribute sort, then faces reordered for the
// vertex cache within each attribute, then vertices renumbered in order of first use, dropping
// unused ones), normals from the faces around each vertex weighted by the angle there, and the
// bounding sphere.
bool BuildMesh(const XGeometry& geometry, MeshData* out) {
  std::vector<Face> faces;
  faces.reserve(geometry.triangles.size());
  for (const XTriangle& t : geometry.triangles)
    faces.push_back({{t.vertex[0], t.vertex[1], t.vertex[2]}, t.attribute});
  if (faces.empty() || geometry.vertices.size() > 0xFFFF) return false;
  std::stable_sort(faces.begin(), faces.end(),
                   [](const Face& a, const Face& b) { return a.attribute < b.attribute; });
  for (size_t begin = 0; begin < faces.size();) {
    size_t end = begin;
    while (end < faces.size() && faces[end].attribute == faces[begin].attribute) ++end;
    OptimizeForVertexCache(&faces[begin], end - begin);
    begin = end;
  }
  std::vector<int64_t> remap(geometry.vertices.size(), -1);
  out->vertices.clear();
  out->indices.clear();
  for (const Face& f : faces)
    for (uint32_t idx : f.v) {
      if (remap[idx] < 0) {
        remap[idx] = int64_t(out->vertices.size());
        const XVertex& x = geometry.vertices[idx];
        MeshVertex v{};
        std::memcpy(v.position, &x.position, sizeof v.position);
        std::memcpy(v.uv, x.uv, sizeof v.uv);
        out->vertices.push_back(v);
      }
      out->indices.push_back(uint16_t(remap[idx]));
    }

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
  XGeometry geometry;
  if (!ReadXFile(data, size, &geometry) || !BuildMesh(geometry, out)) {
    *out = MeshData{};
    return false;
  }
  return true;
}

bool LoadXMeshFile(const std::string& path, MeshData* out) {
  *out = MeshData{};
  std::vector<uint8_t> bytes;
  return files::ReadWholeFile(path, kMaxXFileBytes, &bytes) &&
         LoadXMesh(bytes.data(), bytes.size(), out);
}

}  // namespace gfx
