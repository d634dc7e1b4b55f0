#pragma once
// Screen-space quads in pixels for lights that draw many small textured quads at once (falling
// code). Quads live in chunks of at most 16383, the most a mesh with 16-bit indices can hold.
#include <vector>

#include "platform/math/d3dx_math.h"
#include "render/mesh.h"

class DS_QuadBatch {
 public:
  struct Chunk : DS_IndexedMesh<DX_V::TPCT> {
    gfx::TexturePtr texture;
  };

  // One empty chunk.
  void Init();
  // Room for n quads, every one reset (at the origin, colour 0, full texture range); the texture
  // of the first chunk is kept and shared by all.
  void Resize(gfx::Device& device, int n);
  // Quad writes need every chunk locked.
  void LockAll();
  void UnlockAll();
  // Quad i centred on c with half-extent vectors u (to the right) and v (downward).
  void SetQuad(int i, math::Vec2 c, math::Vec2 u, math::Vec2 v);
  void SetColour(int i, uint32_t colour);
  void SetTexRange(int i, float u0, float u1, float v0, float v1);
  void SetTexture(const gfx::TexturePtr& texture);
  // Every chunk with its texture; render states are the caller's.
  void DrawAll(gfx::Device& d) const;

  int count = 0;
  std::vector<Chunk> chunks;

 private:
  // The four vertices of quad i, or null when its chunk is not locked.
  DX_V::TPCT* QuadVertices(int i);
};
