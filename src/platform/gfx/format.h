#pragma once
// Surface formats, pools and usages of the device, named after the Direct3D 9 values the scene
// code asks for. Texel bytes follow Direct3D's memory layout: A8R8G8B8 is B, G, R, A in memory.
#include <cstddef>
#include <cstdint>

namespace gfx {

enum class Format : uint8_t {
  Unknown,   // "take it from the file" when loading
  A8R8G8B8,
  X8R8G8B8,
  R8G8B8,    // only requested; textures of it are created as X8R8G8B8
  A8,
  L8,
  V8U8,      // two signed 8-bit channels (du, dv)
  V16U16,    // two signed 16-bit channels
  DXT1,
  DXT3,
  DXT5,
  R32F,      // one float channel, read as (r, 1, 1, 1)
  A32B32G32R32F,  // four float channels, in r, g, b, a order
};

enum class Pool : uint8_t { Default, Managed, SystemMem };

namespace usage {
constexpr uint32_t kNone = 0;
constexpr uint32_t kRenderTarget = 0x1;
constexpr uint32_t kDepthStencil = 0x2;
constexpr uint32_t kWriteOnly = 0x8;
constexpr uint32_t kDynamic = 0x200;
}  // namespace usage

inline bool IsCompressed(Format f) {
  return f == Format::DXT1 || f == Format::DXT3 || f == Format::DXT5;
}

// Bytes per texel of an uncompressed format (0 for compressed or unknown formats).
inline uint32_t TexelBytes(Format f) {
  switch (f) {
    case Format::A32B32G32R32F:
      return 16;
    case Format::A8R8G8B8:
    case Format::X8R8G8B8:
    case Format::V16U16:
    case Format::R32F:
      return 4;
    case Format::R8G8B8:
      return 3;
    case Format::V8U8:
      return 2;
    case Format::A8:
    case Format::L8:
      return 1;
    default:
      return 0;
  }
}

// Bytes of one row of texels (of 4x4 blocks for compressed formats).
inline size_t RowPitch(Format f, uint32_t width) {
  if (IsCompressed(f)) return size_t((width + 3) / 4) * (f == Format::DXT1 ? 8 : 16);
  return size_t(width) * TexelBytes(f);
}

inline uint32_t RowCount(Format f, uint32_t height) {
  return IsCompressed(f) ? (height + 3) / 4 : height;
}

inline size_t LevelBytes(Format f, uint32_t width, uint32_t height) {
  return RowPitch(f, width) * RowCount(f, height);
}

inline uint32_t MipExtent(uint32_t size, uint32_t level) {
  uint32_t s = size >> level;
  return s ? s : 1;
}

// Levels of a full mip chain down to 1x1.
inline uint32_t FullMipCount(uint32_t width, uint32_t height) {
  uint32_t n = 1;
  while ((width >> n) || (height >> n)) ++n;
  return n;
}

}  // namespace gfx
