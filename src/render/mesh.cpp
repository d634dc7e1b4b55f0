/*
 * Implements the quad helpers declared with the meshes: each makes or rewrites a four-vertex strip
 * from a placement quad, reading corner k at offset 5k as (x, y, w, u, v). Every writer goes
 * through WriteCorners, which locks the whole buffer and writes nothing when there is no buffer,
 * so a failed buffer creation turns later writes into no-ops. Alpha writers convert their floats
 * with TruncatedByte and keep the colour's other bits.
 */
#include "render/mesh.h"

#include "player/render_utils.h"
#include "player/resource_cache.h"
#include "render/colour.h"

// The explicit instantiations below cover the four vertex types the helpers use; a helper on
// another vertex type needs one added.
template <class V>
void MakeQuad(gfx::Device& device, DS_SimpleMesh<V>& mesh) {
  mesh.CreateVertices(device, 4);
  mesh.primitiveType = gfx::PrimitiveType::TriangleStrip;
  mesh.primitiveCount = 2;
}
template void MakeQuad(gfx::Device&, DS_SimpleMesh<DX_V::TPCT>&);
template void MakeQuad(gfx::Device&, DS_SimpleMesh<DX_V::TPC>&);
template void MakeQuad(gfx::Device&, DS_SimpleMesh<DX_V::PC>&);
template void MakeQuad(gfx::Device&, DS_SimpleMesh<DX_V::PT>&);

namespace {

// Runs write(vertex, corner) on the four corners of a locked quad.
template <class V, class Fn>
void WriteCorners(DS_SimpleMesh<V>& mesh, Fn write) {
  V* v = mesh.Lock();
  if (!v) return;
  for (int k = 0; k < 4; ++k) write(v[k], k);
  mesh.Unlock();
}

template <class V>
void SetCornerAlphaOf(DS_SimpleMesh<V>& mesh, float a, float b, float c, float d) {
  // Corners 0 and 2 are the bottom edge, 1 and 3 the top edge.
  const float alpha[4] = {a, c, b, d};
  // alpha[k] maps the (a, b, c, d) argument order onto strip order; a = 0.5 gives 127.5, truncated
  // to byte 127 at corner 0.
  WriteCorners(
      mesh, [&](V& v, int k) { v.colour = WithAlpha(v.colour, TruncatedByte(alpha[k] * 255.0f)); });
}

}  // namespace

void SetQuadPC(gfx::Device& device, DS_SimpleMesh<DX_V::PC>& mesh, uint32_t colour,
               const PlacementQuad quad) {
  MakeQuad(device, mesh);
  // PC vertices have no w, so only x and y of each corner are read.
  WriteCorners(mesh, [&](DX_V::PC& v, int k) { v = {quad[5 * k], quad[5 * k + 1], 0, colour}; });
}

void SetQuadTPC(gfx::Device& device, DS_SimpleMesh<DX_V::TPC>& mesh, uint32_t colour,
                const PlacementQuad quad) {
  MakeQuad(device, mesh);
  WriteCorners(mesh, [&](DX_V::TPC& v, int k) {
    v = {quad[5 * k], quad[5 * k + 1], 0, quad[5 * k + 2], colour};
  });
}

void SetQuadTPCT(gfx::Device& device, DS_TexturedQuad& mesh, gfx::TexturePtr texture,
                 const PlacementQuad quad) {
  mesh.texture = std::move(texture);
  MakeQuad(device, mesh);
  WriteCorners(mesh, [&](DX_V::TPCT& v, int k) {
    const float* c = &quad[5 * k];
    v = {c[0], c[1], 0, c[2], 0xFFFFFFFFu, c[3], c[4]};
  });
}

void SetQuadTPCTDefault(gfx::Device& device, DS_ResourceCache& cache, DS_TexturedQuad& mesh,
                        const PlacementQuad quad) {
  SetQuadTPCT(device, mesh, cache.GetSharedTexture(0), quad);
}

void MoveQuadTPCT(DS_SimpleMesh<DX_V::TPCT>& mesh, const PlacementQuad quad) {
  WriteCorners(mesh, [&](DX_V::TPCT& v, int k) {
    const float* c = &quad[5 * k];
    // The colour is not written, so alpha set earlier survives a move.
    v.x = c[0], v.y = c[1], v.z = 0, v.rhw = c[2], v.u = c[3], v.v = c[4];
  });
}

void SetCornerAlpha(DS_SimpleMesh<DX_V::TPC>& mesh, float a, float b, float c, float d) {
  SetCornerAlphaOf(mesh, a, b, c, d);
}

void SetCornerAlpha(DS_SimpleMesh<DX_V::PC>& mesh, float a, float b, float c, float d) {
  SetCornerAlphaOf(mesh, a, b, c, d);
}

void SetQuadRGB(DS_SimpleMesh<DX_V::PC>& mesh, uint32_t rgb) {
  WriteCorners(
      mesh, [&](DX_V::PC& v, int) { v.colour = (v.colour & 0xFF000000u) | (rgb & 0x00FFFFFFu); });
}

void SetQuadAlpha(DS_SimpleMesh<DX_V::TPCT>& mesh, float x) {
  // The scale is 128, not 255: x = 1 gives alpha 128, and x = 2 gives 256, whose low byte is 0.
  WriteCorners(
      mesh, [&](DX_V::TPCT& v, int) { v.colour = WithAlpha(v.colour, TruncatedByte(x * 128.0f)); });
}

void MakeScaledTexture(gfx::Device& device, gfx::TexturePtr& holder, const gfx::TexturePtr& source,
                       int shift) {
  // Shift 0 gives 128 pixels per side; shift 2 gives 512.
  const uint32_t side = 128u << shift;
  holder = ResampleTexture(device, source, side, side, gfx::Format::Unknown);
}
