#pragma once
// Texture creation from image files and surface copies, with the D3DX rules the scene relies on:
// default sizes round up to powers of two, the chosen filter scales, mip chains are built, and
// the source image's own size is reported.
#include <cstdint>
#include <string>

#include "platform/gfx/device.h"

namespace gfx {

constexpr uint32_t kDefaultSize = 0xFFFFFFFF;  // round the image's size up to a power of two
constexpr uint32_t kSourceSize = 0xFFFFFFFE;   // the image's own size
constexpr uint32_t kDefaultMips = 0;           // full mip chain

struct ImageInfo {
  uint32_t width = 0;
  uint32_t height = 0;
  Format format = Format::Unknown;
};

struct TextureLoad {
  uint32_t width = kDefaultSize;
  uint32_t height = kDefaultSize;
  uint32_t mipLevels = kDefaultMips;
  uint32_t usage = 0;
  Format format = Format::Unknown;  // as in the file
  Pool pool = Pool::Managed;
  Filter filter = Filter::Triangle;
  Filter mipFilter = Filter::Box;
};

// Null when the bytes are not a readable image; `info` is then left as the caller set it.
// A compressed picture keeps its format unless it has to be scaled or given levels the file
// lacks; it is then decompressed to A8R8G8B8 (we have no block encoder).
TexturePtr CreateTextureFromMemory(Device& device, const uint8_t* data, size_t size,
                                   const TextureLoad& load, ImageInfo* info);
TexturePtr CreateTextureFromFile(Device& device, const std::string& path, const TextureLoad& load,
                                 ImageInfo* info);

// Copies a colour surface into another, scaled with the filter and converted to the
// destination's format.
bool LoadSurfaceFromSurface(const SurfacePtr& dest, const SurfacePtr& source, Filter filter);

}  // namespace gfx
