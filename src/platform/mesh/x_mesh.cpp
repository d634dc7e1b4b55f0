#include "platform/mesh/x_mesh.h"

#include <assimp/postprocess.h>
#include <assimp/scene.h>

#include <algorithm>
#include <cmath>
#include <assimp/Importer.hpp>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <numeric>
#include <zlib.h>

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

// ---- count checks before Assimp sees the bytes ----
// The importer sizes its arrays from the counts in the file. Every integer of a file must be one
// its bytes could stand for (or a small one), so a damaged count cannot make us allocate far
// beyond the file's own size.

constexpr size_t kMaxInflated = 64u << 20;

bool IntegerFits(uint64_t v, size_t bodySize) {
  return v <= std::max<uint64_t>(bodySize, 1u << 18);
}

bool TextCountsFit(const uint8_t* p, size_t n) {
  size_t i = 0;
  while (i < n) {
    while (i < n && std::strchr(" \t\r\n,;{}", p[i]) && p[i]) ++i;
    size_t start = i;
    while (i < n && !(std::strchr(" \t\r\n,;{}", p[i]) && p[i])) ++i;
    size_t len = i - start;
    if (len == 0) continue;
    size_t d = p[start] == '-' ? 1 : 0;
    bool digits = len > d;
    for (size_t k = start + d; k < i && digits; ++k) digits = p[k] >= '0' && p[k] <= '9';
    if (!digits) continue;
    if (len - d > 12) return false;
    uint64_t v = 0;
    for (size_t k = start + d; k < i; ++k) v = v * 10 + (p[k] - '0');
    if (!IntegerFits(v, n)) return false;
  }
  return true;
}

bool BinaryCountsFit(const uint8_t* p, size_t n, size_t floatBytes) {
  auto u16 = [&](size_t at) { return uint32_t(p[at] | (p[at + 1] << 8)); };
  auto u32 = [&](size_t at) {
    uint32_t v;
    std::memcpy(&v, p + at, 4);
    return v;
  };
  size_t i = 0;
  while (i + 2 <= n) {
    uint32_t token = u16(i);
    i += 2;
    auto left = [&] { return n - i; };
    switch (token) {
      case 1:  // name: count, characters
      case 2: {  // string: count, characters, terminator
        if (left() < 4) return false;
        uint32_t len = u32(i);
        i += 4;
        if (len > left()) return false;
        i += len;
        if (token == 2) {
          if (left() < 2) return false;
          i += 2;
        }
        break;
      }
      case 3:  // integer
        if (left() < 4 || !IntegerFits(u32(i), n)) return false;
        i += 4;
        break;
      case 5:  // GUID
        if (left() < 16) return false;
        i += 16;
        break;
      case 6: {  // integer list
        if (left() < 4) return false;
        uint64_t count = u32(i);
        i += 4;
        if (count > left() / 4) return false;
        for (uint64_t k = 0; k < count; ++k, i += 4)
          if (!IntegerFits(u32(i), n)) return false;
        break;
      }
      case 7: {  // float list
        if (left() < 4) return false;
        uint64_t count = u32(i);
        i += 4;
        if (count > left() / floatBytes) return false;
        i += size_t(count) * floatBytes;
        break;
      }
      default:
        if (token < 10 || token > 0x38) return false;  // punctuation and keywords carry nothing
        break;
    }
  }
  return true;
}

// MSZIP: a total size, then blocks of (uncompressed size, compressed size, "CK", deflate data),
// each block inflated with the previous one as its dictionary.
bool Inflate(const uint8_t* p, size_t n, std::vector<uint8_t>* out) {
  if (n < 4) return false;
  uint32_t total;
  std::memcpy(&total, p, 4);
  if (total > kMaxInflated) return false;
  size_t i = 4;
  std::vector<uint8_t> previous;
  while (i + 6 <= n) {
    uint32_t raw = uint32_t(p[i] | (p[i + 1] << 8)), packed = uint32_t(p[i + 2] | (p[i + 3] << 8));
    if (p[i + 4] != 'C' || p[i + 5] != 'K' || packed < 2 || packed - 2 > n - i - 6) return false;
    z_stream z{};
    if (inflateInit2(&z, -MAX_WBITS) != Z_OK) return false;
    if (!previous.empty()) inflateSetDictionary(&z, previous.data(), uInt(previous.size()));
    std::vector<uint8_t> block(raw);
    z.next_in = const_cast<Bytef*>(p + i + 6);
    z.avail_in = packed - 2;
    z.next_out = block.data();
    z.avail_out = uInt(block.size());
    int rc = inflate(&z, Z_FINISH);
    size_t produced = block.size() - z.avail_out;
    inflateEnd(&z);
    if (rc != Z_STREAM_END || produced != raw || out->size() + raw > kMaxInflated) return false;
    out->insert(out->end(), block.begin(), block.end());
    previous = std::move(block);
    i += 6 + packed - 2;
  }
  return !out->empty();
}

bool CountsFitTheFile(const uint8_t* data, size_t size) {
  if (size < 16 || std::memcmp(data, "xof ", 4) != 0) return false;
  std::string format(reinterpret_cast<const char*>(data) + 8, 4);
  size_t floatBytes = std::memcmp(data + 12, "0064", 4) == 0 ? 8 : 4;
  if (format == "txt ") return TextCountsFit(data + 16, size - 16);
  if (format == "bin ") return BinaryCountsFit(data + 16, size - 16, floatBytes);
  std::vector<uint8_t> body;
  if (!Inflate(data + 16, size - 16, &body)) return false;
  if (format == "tzip") return TextCountsFit(body.data(), body.size());
  if (format == "bzip") return BinaryCountsFit(body.data(), body.size(), floatBytes);
  return false;
}

}  // namespace

bool LoadXMesh(const uint8_t* data, size_t size, MeshData* out) {
  *out = MeshData{};
  if (!data || size < 16 || !CountsFitTheFile(data, size)) return false;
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
  std::ifstream in(path, std::ios::binary);
  if (!in) return false;
  std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  return LoadXMesh(bytes.data(), bytes.size(), out);
}

}  // namespace gfx
