/*
 * Keeps many quads in index-buffered chunks and addresses quad i as slot i % 16383 of chunk i /
 * 16383. Resize rebuilds every chunk and resets its vertices. Writes then need LockAll, the Set
 * calls and UnlockAll in that order, because QuadVertices only finds vertices in a locked chunk
 * and the Set calls quietly skip the rest.
 */
#include "render/quad_batch.h"

#include <algorithm>

void DS_QuadBatch::Init() {
  chunks.clear();
  chunks.emplace_back();
  count = 0;
}

void DS_QuadBatch::Resize(gfx::Device& device, int n) {
  n = std::max(n, 0);
  // Ceiling division: 16383 quads need one chunk, 16384 need two, and n = 0 leaves none.
  chunks.resize(size_t((n + kMaxQuadsPerMesh - 1) / kMaxQuadsPerMesh));
  for (size_t c = 0; c < chunks.size(); ++c) {
    Chunk& chunk = chunks[c];
    // Every chunk is full except the last: n = 20000 gives 16383, then 3617.
    const int quads = std::min(kMaxQuadsPerMesh, n - kMaxQuadsPerMesh * int(c));
    chunk.BuildQuads(device, quads);
    DX_V::TPCT* v = chunk.Lock();
    if (!v) continue;
    const float uv[4][2] = {{0, 1}, {0, 0}, {1, 1}, {1, 0}};
    for (int i = 0; i < 4 * quads; ++i) v[i] = {0, 0, 0, 1, 0, uv[i % 4][0], uv[i % 4][1]};
    chunk.Unlock();
  }
  // Chunks added by the resize start without a texture; this copies the first chunk's texture to
  // all of them.
  if (!chunks.empty()) SetTexture(chunks.front().texture);
  count = n;
}

void DS_QuadBatch::LockAll() {
  for (Chunk& chunk : chunks) chunk.Lock();
}

void DS_QuadBatch::UnlockAll() {
  for (Chunk& chunk : chunks) chunk.Unlock();
}

DX_V::TPCT* DS_QuadBatch::QuadVertices(int i) {
  if (i < 0 || i >= count) return nullptr;
  DX_V::TPCT* v = chunks[size_t(i / kMaxQuadsPerMesh)].lockedVertices;
  return v ? v + 4 * (i % kMaxQuadsPerMesh) : nullptr;
}

void DS_QuadBatch::SetQuad(int i, math::Vec2 c, math::Vec2 u, math::Vec2 v) {
  DX_V::TPCT* q = QuadVertices(i);
  if (!q) return;
  // Left-bottom, left-top, right-bottom, right-top.
  const float sx[4] = {-1, -1, 1, 1}, sy[4] = {1, -1, 1, -1};
  // u and v are half extents, so each corner is c ± u ± v and the quad spans twice each vector.
  for (int k = 0; k < 4; ++k) {
    q[k].x = c.x + sx[k] * u.x + sy[k] * v.x;
    q[k].y = c.y + sx[k] * u.y + sy[k] * v.y;
    q[k].z = 0;
    q[k].rhw = 1;
  }
}

void DS_QuadBatch::SetColour(int i, uint32_t colour) {
  if (DX_V::TPCT* q = QuadVertices(i))
    for (int k = 0; k < 4; ++k) q[k].colour = colour;
}

void DS_QuadBatch::SetTexRange(int i, float u0, float u1, float v0, float v1) {
  DX_V::TPCT* q = QuadVertices(i);
  if (!q) return;
  const float uv[4][2] = {{u0, v1}, {u0, v0}, {u1, v1}, {u1, v0}};
  for (int k = 0; k < 4; ++k) q[k].u = uv[k][0], q[k].v = uv[k][1];
}

void DS_QuadBatch::SetTexture(const gfx::TexturePtr& texture) {
  for (Chunk& chunk : chunks) chunk.texture = texture;
}

void DS_QuadBatch::DrawAll(gfx::Device& d) const {
  for (const Chunk& chunk : chunks) {
    d.SetTexture(0, chunk.texture);
    chunk.DrawIndexed(d);
  }
}
