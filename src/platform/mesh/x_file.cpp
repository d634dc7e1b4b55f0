#include "platform/mesh/x_file.h"

#include <algorithm>
#include <array>
#include <cfloat>
#include <cmath>
#include <cstring>
#include <string_view>
#include <unordered_map>

#include "platform/mesh/x_tokens.h"

namespace gfx {
namespace {

using xfile::Token;
using xfile::TokenKind;
using xfile::TokenSource;

// Frames may nest this deep; deeper files are refused rather than read on an unbounded stack.
constexpr int kMaxDepth = 64;

struct Frame {
  int parent = -1;
  math::Matrix local;
};

// A mesh's vertices are moved by the world transform of its frame once the file is read, since
// a frame's transform may follow its meshes.
struct PlacedMesh {
  int frame = -1;
  size_t firstVertex = 0, vertexCount = 0;
};

// One mesh as its data object and children give it, before it joins the geometry.
struct MeshObject {
  std::vector<math::Vec3> positions;
  std::vector<uint32_t> faceStart{0};   // corner range of each face
  std::vector<uint32_t> corners;        // position of each corner
  std::vector<uint32_t> cornerNormals;  // normal of each corner, when the mesh has normals
  std::vector<std::array<float, 2>> uvs;
  std::vector<uint32_t> faceMaterials;
  uint32_t materialCount = 0;
  size_t FaceCount() const { return faceStart.size() - 1; }
};

class Parser {
 public:
  Parser(TokenSource& tokens, XGeometry* out) : tokens_(tokens), out_(out) {}

  bool ReadFile() {
    for (;;) {
      Token t = tokens_.Next();
      switch (t.kind) {
        case TokenKind::End:
          return Finish();
        case TokenKind::Template:
          if (!SkipDefinition()) return false;
          break;
        case TokenKind::Name:
          if (t.text == "template") {
            if (!SkipDefinition()) return false;
          } else if (!OpenBody() || !ReadObject(t.text, -1, 0)) {
            return false;
          }
          break;
        case TokenKind::Punctuation:
          break;
        default:
          return false;
      }
    }
  }

 private:
  // ---- tokens ----

  bool ReadUnsigned(uint32_t* v) {
    Token t = NextValue();
    if (t.kind != TokenKind::Integer || t.number < 0 || t.number > 4294967295.0) return false;
    *v = uint32_t(t.number);
    return true;
  }

  bool ReadFloat(float* v) {
    Token t = NextValue();
    if (t.kind != TokenKind::Integer && t.kind != TokenKind::Float) return false;
    if (!(std::fabs(t.number) <= FLT_MAX)) return false;  // also refuses NaN
    *v = float(t.number);
    return true;
  }

  // A count of items of `valuesEach` numbers that the rest of the file could hold.
  bool ReadCount(uint32_t* count, uint32_t valuesEach) {
    return ReadUnsigned(count) && tokens_.CouldHold(uint64_t(*count) * valuesEach);
  }

  // Values may be preceded by a GUID or, in binary files, by separator tokens.
  Token NextValue() {
    Token t;
    do t = tokens_.Next();
    while (t.kind == TokenKind::Guid || t.kind == TokenKind::Punctuation);
    return t;
  }

  // After an object's type name: its optional instance name and its opening brace.
  bool OpenBody() {
    Token t = tokens_.Next();
    if (t.kind == TokenKind::Name) t = tokens_.Next();
    return t.kind == TokenKind::OpenBrace;
  }

  // The rest of a body whose opening brace has been read, nested objects and all.
  bool SkipBody() {
    for (size_t depth = 1; depth > 0;) {
      switch (tokens_.Next().kind) {
        case TokenKind::OpenBrace:
          ++depth;
          break;
        case TokenKind::CloseBrace:
          --depth;
          break;
        case TokenKind::End:
        case TokenKind::Error:
          return false;
        default:
          break;
      }
    }
    return true;
  }

  // "template Name { ... }".
  bool SkipDefinition() {
    return tokens_.Next().kind == TokenKind::Name && tokens_.Next().kind == TokenKind::OpenBrace &&
           SkipBody();
  }

  // The children of an object after the values it was read for, up to its closing brace: child
  // objects go to `child` (which reads them through their closing brace); references and values
  // beyond those the template defines are passed over.
  template <class Child>
  bool ReadChildren(Child&& child) {
    for (;;) {
      Token t = tokens_.Next();
      switch (t.kind) {
        case TokenKind::CloseBrace:
          return true;
        case TokenKind::Name:
          if (!OpenBody() || !child(t.text)) return false;
          break;
        case TokenKind::OpenBrace:
          if (!SkipBody()) return false;
          break;
        case TokenKind::Integer:
        case TokenKind::Float:
        case TokenKind::String:
        case TokenKind::Guid:
        case TokenKind::Punctuation:
          break;
        default:
          return false;
      }
    }
  }

  // ---- objects ----

  bool ReadObject(std::string_view type, int frame, int depth) {
    if (type == "Frame") return ReadFrame(frame, depth + 1);
    if (type == "Mesh") return ReadMesh(frame);
    return SkipBody();
  }

  bool ReadFrame(int parent, int depth) {
    if (depth > kMaxDepth) return false;
    const int self = int(frames_.size());
    frames_.push_back({parent, math::Matrix{}});
    return ReadChildren([&](std::string_view type) {
      if (type == "FrameTransformMatrix") return ReadMatrix(&frames_[size_t(self)].local);
      return ReadObject(type, self, depth);
    });
  }

  bool ReadMatrix(math::Matrix* m) {
    for (int i = 0; i < 16; ++i)
      if (!ReadFloat(&m->m[i / 4][i % 4])) return false;
    return ReadChildren([&](std::string_view) { return SkipBody(); });
  }

  bool ReadMesh(int frame) {
    MeshObject mesh;
    uint32_t vertexCount = 0, faceCount = 0;
    if (!ReadCount(&vertexCount, 3) || vertexCount > kMaxXVertices) return false;
    mesh.positions.resize(vertexCount);
    for (math::Vec3& p : mesh.positions)
      if (!ReadFloat(&p.x) || !ReadFloat(&p.y) || !ReadFloat(&p.z)) return false;
    if (!ReadCount(&faceCount, 1)) return false;
    mesh.faceStart.reserve(size_t(faceCount) + 1);
    for (uint32_t f = 0; f < faceCount; ++f) {
      uint32_t n = 0;
      if (!ReadCount(&n, 1)) return false;
      for (uint32_t k = 0; k < n; ++k) {
        uint32_t index = 0;
        if (!ReadUnsigned(&index) || index >= vertexCount) return false;
        mesh.corners.push_back(index);
      }
      mesh.faceStart.push_back(uint32_t(mesh.corners.size()));
    }
    const bool children = ReadChildren([&](std::string_view type) {
      if (type == "MeshNormals") return ReadNormals(&mesh);
      if (type == "MeshTextureCoords") return ReadTextureCoords(&mesh);
      if (type == "MeshMaterialList") return ReadMaterialList(&mesh);
      return SkipBody();
    });
    return children && AddMesh(mesh, frame);
  }

  // Only which normal each corner uses matters: it decides which corners share a vertex.
  // The normals themselves are computed again from the faces.
  bool ReadNormals(MeshObject* mesh) {
    uint32_t normalCount = 0, faceCount = 0;
    if (!ReadCount(&normalCount, 3)) return false;
    for (uint64_t i = 0; i < uint64_t(normalCount) * 3; ++i) {
      float ignored;
      if (!ReadFloat(&ignored)) return false;
    }
    if (!ReadCount(&faceCount, 1) || faceCount != mesh->FaceCount()) return false;
    mesh->cornerNormals.assign(mesh->corners.size(), 0);
    for (size_t f = 0; f < faceCount; ++f) {
      uint32_t n = 0;
      if (!ReadUnsigned(&n) || n != mesh->faceStart[f + 1] - mesh->faceStart[f]) return false;
      for (uint32_t k = 0; k < n; ++k) {
        uint32_t index = 0;
        if (!ReadUnsigned(&index) || index >= normalCount) return false;
        mesh->cornerNormals[mesh->faceStart[f] + k] = index;
      }
    }
    return ReadChildren([&](std::string_view) { return SkipBody(); });
  }

  bool ReadTextureCoords(MeshObject* mesh) {
    uint32_t count = 0;
    if (!ReadCount(&count, 2) || count != mesh->positions.size()) return false;
    mesh->uvs.resize(count);
    for (auto& uv : mesh->uvs)
      if (!ReadFloat(&uv[0]) || !ReadFloat(&uv[1])) return false;
    return ReadChildren([&](std::string_view) { return SkipBody(); });
  }

  // Faces past the end of the list take its last material, as D3DX reads short lists.
  bool ReadMaterialList(MeshObject* mesh) {
    uint32_t materialCount = 0, indexCount = 0;
    // Each material follows as an object or a reference, so the bytes bound their count too.
    if (!ReadCount(&materialCount, 1) || !ReadCount(&indexCount, 1)) return false;
    std::vector<uint32_t> materials(mesh->FaceCount(), 0);
    for (uint32_t i = 0; i < indexCount; ++i) {
      uint32_t m = 0;
      if (!ReadUnsigned(&m) || m >= materialCount) return false;
      if (i < materials.size()) materials[i] = m;
    }
    for (size_t i = indexCount; i > 0 && i < materials.size(); ++i) materials[i] = materials[i - 1];
    mesh->faceMaterials = std::move(materials);
    mesh->materialCount = materialCount;
    // Materials and their texture file names are not what the scene draws meshes with.
    return ReadChildren([&](std::string_view) { return SkipBody(); });
  }

  // Joins the mesh to the geometry: one vertex per (position, normal) pair in order of first
  // use, polygons as fans around their first corner.
  bool AddMesh(const MeshObject& mesh, int frame) {
    PlacedMesh placed{frame, out_->vertices.size(), 0};
    std::unordered_map<uint64_t, uint32_t> vertexOf;
    auto vertex = [&](size_t corner, uint32_t* index) {
      const uint32_t position = mesh.corners[corner];
      const uint64_t normal = mesh.cornerNormals.empty() ? 0 : mesh.cornerNormals[corner];
      auto [it, added] = vertexOf.try_emplace(normal << 32 | position, 0);
      if (added) {
        if (out_->vertices.size() >= kMaxXVertices) return false;
        it->second = uint32_t(out_->vertices.size());
        XVertex v;
        v.position = mesh.positions[position];
        if (!mesh.uvs.empty()) std::memcpy(v.uv, mesh.uvs[position].data(), sizeof v.uv);
        out_->vertices.push_back(v);
      }
      *index = it->second;
      return true;
    };
    for (size_t f = 0; f < mesh.FaceCount(); ++f) {
      const uint32_t first = mesh.faceStart[f], count = mesh.faceStart[f + 1] - first;
      const uint32_t attribute =
          attributeBase_ + (mesh.faceMaterials.empty() ? 0 : mesh.faceMaterials[f]);
      for (uint32_t k = 1; k + 1 < count; ++k) {
        if (out_->triangles.size() >= kMaxXTriangles) return false;
        XTriangle t{{0, 0, 0}, attribute};
        if (!vertex(first, &t.vertex[0]) || !vertex(first + k, &t.vertex[1]) ||
            !vertex(first + k + 1, &t.vertex[2]))
          return false;
        out_->triangles.push_back(t);
      }
    }
    attributeBase_ += std::max<uint32_t>(mesh.materialCount, 1);
    placed.vertexCount = out_->vertices.size() - placed.firstVertex;
    placed_.push_back(placed);
    return true;
  }

  // Frames were added parent first, so each world transform builds on one already known.
  bool Finish() {
    std::vector<math::Matrix> world(frames_.size());
    for (size_t i = 0; i < frames_.size(); ++i)
      world[i] = frames_[i].parent < 0 ? frames_[i].local
                                       : frames_[i].local * world[size_t(frames_[i].parent)];
    for (const PlacedMesh& mesh : placed_) {
      if (mesh.frame < 0) continue;
      for (size_t i = mesh.firstVertex; i < mesh.firstVertex + mesh.vertexCount; ++i) {
        math::Vec3& p = out_->vertices[i].position;
        p = math::TransformCoord(p, world[size_t(mesh.frame)]);
        if (!std::isfinite(p.x) || !std::isfinite(p.y) || !std::isfinite(p.z)) return false;
      }
    }
    return !out_->triangles.empty();
  }

  TokenSource& tokens_;
  XGeometry* out_;
  std::vector<Frame> frames_;
  std::vector<PlacedMesh> placed_;
  uint32_t attributeBase_ = 0;
};

}  // namespace

bool ReadXFile(const uint8_t* data, size_t size, XGeometry* out) {
  *out = XGeometry{};
  if (!data || size < 16 || std::memcmp(data, "xof ", 4) != 0) return false;
  const std::string_view format(reinterpret_cast<const char*>(data) + 8, 4);
  const std::string_view floatSize(reinterpret_cast<const char*>(data) + 12, 4);
  if (floatSize != "0032" && floatSize != "0064") return false;
  const bool doubles = floatSize == "0064";
  const uint8_t* body = data + 16;
  size_t bodySize = size - 16;
  std::vector<uint8_t> inflated;
  if (format == "tzip" || format == "bzip") {
    if (!xfile::InflateMszip(body, bodySize, kMaxXInflated, &inflated)) return false;
    body = inflated.data();
    bodySize = inflated.size();
  } else if (format != "txt " && format != "bin ") {
    return false;
  }
  const bool text = format == "txt " || format == "tzip";
  std::unique_ptr<TokenSource> tokens =
      text ? xfile::TextTokens(body, bodySize) : xfile::BinaryTokens(body, bodySize, doubles);
  Parser parser(*tokens, out);
  if (!parser.ReadFile()) {
    *out = XGeometry{};
    return false;
  }
  return true;
}

}  // namespace gfx
