#pragma once
// Vertex layouts with their flexible vertex format codes. The byte layout is what the device reads,
// so every field order and size here is fixed.
#include <cstdint>

namespace DX_V {

// Position, ARGB colour, one texture coordinate pair: sprite arrays and world-space textured quads.
struct PCT {
  static constexpr uint32_t kFVF = 0x142;  // XYZ | DIFFUSE | TEX1
  float x, y, z;
  uint32_t colour;
  float u, v;
};

// Pre-transformed (pixel) position with rhw, colour, texture coordinates: screen quads.
struct TPCT {
  static constexpr uint32_t kFVF = 0x144;  // XYZRHW | DIFFUSE | TEX1
  float x, y, z, rhw;
  uint32_t colour;
  float u, v;
};

// Pre-transformed position and colour: margin bars and fades.
struct TPC {
  static constexpr uint32_t kFVF = 0x44;  // XYZRHW | DIFFUSE
  float x, y, z, rhw;
  uint32_t colour;
};

// Position and colour: placement rectangles.
struct PC {
  static constexpr uint32_t kFVF = 0x42;  // XYZ | DIFFUSE
  float x, y, z;
  uint32_t colour;
};

// Position and texture coordinates: the background picture and the meshes effects draw.
struct PT {
  static constexpr uint32_t kFVF = 0x102;  // XYZ | TEX1
  float x, y, z;
  float u, v;
};

// Position, normal, texture coordinates: the meshes 3D objects are loaded into.
struct PNT {
  static constexpr uint32_t kFVF = 0x112;  // XYZ | NORMAL | TEX1
  float x, y, z;
  float nx, ny, nz;
  float u, v;
};

static_assert(sizeof(PCT) == 24 && sizeof(TPCT) == 28 && sizeof(TPC) == 20 && sizeof(PC) == 16);
static_assert(sizeof(PT) == 20 && sizeof(PNT) == 32);

}  // namespace DX_V
