#pragma once
// Vertex-buffer meshes on the frame hierarchy, the small quad helpers the lights and static objects
// draw with, and the textured meshes of 3D objects. Every buffer is write-only in the managed pool,
// so none has to be made again after a device reset.
#include <cstdint>
#include <vector>

#include "platform/gfx/device.h"
#include "player/resource_cache.h"
#include "render/frame.h"
#include "render/placement_quad.h"
#include "render/vertex.h"

template <class V>
class DS_SimpleMesh : public DS_Frame {
 public:
  // Replaces the vertex buffer with one of `count` vertices (null when it cannot be made).
  void CreateVertices(gfx::Device& d, int count) {
    vertexBuffer.reset();
    vertexCount = count;
    vertexBuffer = d.CreateVertexBuffer(uint32_t(count) * sizeof(V), gfx::usage::kWriteOnly,
                                        V::kFVF, gfx::Pool::Managed);
  }
  // The whole buffer, or null when there is none to write: writers then write nothing.
  V* Lock() {
    void* p = nullptr;
    if (vertexBuffer && vertexBuffer->Lock(0, 0, &p)) lockedVertices = static_cast<V*>(p);
    return lockedVertices;
  }
  void Unlock() {
    if (lockedVertices) vertexBuffer->Unlock();
    lockedVertices = nullptr;
  }
  // Stream and format set, then the primitives drawn; states and programs are the caller's.
  void Draw(gfx::Device& d) const {
    if (!vertexBuffer) return;
    d.SetFVF(V::kFVF);
    d.SetStreamSource(0, vertexBuffer, 0, sizeof(V));
    d.DrawPrimitive(primitiveType, 0, uint32_t(primitiveCount));
  }

  gfx::VertexBufferPtr vertexBuffer;
  V* lockedVertices = nullptr;
  int vertexCount = 0;
  gfx::PrimitiveType primitiveType = gfx::PrimitiveType::TriangleStrip;
  int primitiveCount = 0;
};

// 16-bit indices bound a mesh to this many quads (4 vertices each).
constexpr int kMaxQuadsPerMesh = 16383;

template <class V>
class DS_IndexedMesh : public DS_SimpleMesh<V> {
 public:
  // n quads as a triangle list: fresh buffers of 4n vertices (contents unset) and the quad indices
  // 4j, 4j+1, 4j+2, 4j+2, 4j+1, 4j+3.
  void BuildQuads(gfx::Device& d, int n) {
    this->CreateVertices(d, 4 * n);
    this->primitiveType = gfx::PrimitiveType::TriangleList;
    this->primitiveCount = 0;
    triangleCount = 2 * n;
    indexBuffer.reset();
    indexBuffer = d.CreateIndexBuffer(uint32_t(n) * 6 * sizeof(uint16_t), gfx::usage::kWriteOnly,
                                      gfx::Pool::Managed);
    void* p = nullptr;
    if (!indexBuffer || !indexBuffer->Lock(0, 0, &p) || !p) return;
    auto* idx = static_cast<uint16_t*>(p);
    for (int j = 0; j < n; ++j) {
      const auto v = uint16_t(4 * j);
      const uint16_t quad[6] = {
          v, uint16_t(v + 1), uint16_t(v + 2), uint16_t(v + 2), uint16_t(v + 1), uint16_t(v + 3)};
      for (int k = 0; k < 6; ++k) idx[6 * j + k] = quad[k];
    }
    indexBuffer->Unlock();
  }
  void Bind(gfx::Device& d) const {
    d.SetIndices(indexBuffer);
    d.SetVertexShader(nullptr);
    d.SetFVF(V::kFVF);
    d.SetStreamSource(0, this->vertexBuffer, 0, sizeof(V));
  }
  // Bind, then every triangle; nothing without buffers.
  void DrawIndexed(gfx::Device& d) const {
    if (!this->vertexBuffer || !indexBuffer) return;
    Bind(d);
    d.DrawIndexedPrimitive(this->primitiveType, 0, 0, uint32_t(this->vertexCount), 0,
                           uint32_t(triangleCount));
  }

  gfx::IndexBufferPtr indexBuffer;
  int triangleCount = 0;
};

// A screen quad with the texture it shows (the desktop icon overlay, effect quads).
struct DS_TexturedQuad : DS_SimpleMesh<DX_V::TPCT> {
  gfx::TexturePtr texture;
};

// The background picture as a textured quad in picture pixels, with what the picture is.
struct DS_PictureQuad : DS_SimpleMesh<DX_V::PT> {
  TextureInfo image;
};

// A loaded mesh with its texture; drawn from both sides (and blended) when doubleSided.
struct DS_TexturedMesh : DS_IndexedMesh<DX_V::PNT> {
  gfx::TexturePtr texture;
  bool doubleSided = false;
};

// A textured mesh and the object instances drawn with it (frames owned elsewhere).
struct DS_MeshPart : DS_TexturedMesh {
  std::vector<DS_Frame*> instanceFrames;
};

// ---- quad helpers: a 4-vertex triangle strip in the corner order of the placement quad ----

// A fresh 4-vertex buffer (the old one released), triangle strip of 2 primitives.
template <class V>
void MakeQuad(gfx::Device& device, DS_SimpleMesh<V>& mesh);
// Corner k at (x, y, 0) of placement-quad corner k, all in `colour`.
void SetQuadPC(gfx::Device& device, DS_SimpleMesh<DX_V::PC>& mesh, uint32_t colour,
               const PlacementQuad quad);
// Corner k at (x, y, 0, w) of placement-quad corner k, all in `colour`.
void SetQuadTPC(gfx::Device& device, DS_SimpleMesh<DX_V::TPC>& mesh, uint32_t colour,
                const PlacementQuad quad);
// The quad keeps `texture`; corners (x, y, 0, w, u, v) in opaque white.
void SetQuadTPCT(gfx::Device& device, DS_TexturedQuad& mesh, gfx::TexturePtr texture,
                 const PlacementQuad quad);
// As SetQuadTPCT with the cache's shared texture number 0.
void SetQuadTPCTDefault(gfx::Device& device, DS_ResourceCache& cache, DS_TexturedQuad& mesh,
                        const PlacementQuad quad);
// Rewrites position, w and texture coordinates of an existing quad; colours stay.
void MoveQuadTPCT(DS_SimpleMesh<DX_V::TPCT>& mesh, const PlacementQuad quad);
// Alpha bytes (value x 255) of the bottom edge (a left, b right) and the top edge (c left,
// d right); colour bits stay.
void SetCornerAlpha(DS_SimpleMesh<DX_V::TPC>& mesh, float a, float b, float c, float d);
void SetCornerAlpha(DS_SimpleMesh<DX_V::PC>& mesh, float a, float b, float c, float d);
// The low 24 bits of all four colours; alpha stays.
void SetQuadRGB(DS_SimpleMesh<DX_V::PC>& mesh, uint32_t rgb);
// The alpha byte of all four colours becomes x x 128 (0.25 gives 32).
void SetQuadAlpha(DS_SimpleMesh<DX_V::TPCT>& mesh, float x);
// holder takes a copy of source resampled to a square of 128 << shift pixels.
void MakeScaledTexture(gfx::Device& device, gfx::TexturePtr& holder, const gfx::TexturePtr& source,
                       int shift);
