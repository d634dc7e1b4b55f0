#pragma once
// DirectDraw Surface files: the container the scene's resource textures and brush images use.
#include <cstdint>
#include <vector>

#include "platform/image/image.h"

namespace gfx {

bool IsDds(const uint8_t* data, size_t size);

// Reads every stored mip level. Accepts the formats of gfx::Format, described either by a
// pixel-format mask set or by a FourCC code (DXTn, or a numeric Direct3D format code as D3DX
// writes for A8, L8, V8U8, V16U16 and the 32-bit formats). R8G8B8 files come out as X8R8G8B8.
bool DecodeDds(const uint8_t* data, size_t size, Image* out);

// Writes `image` (all its levels) as a DDS file with a mask-based pixel format, or FourCC for
// DXTn. Used by tools and tests to make textures.
std::vector<uint8_t> EncodeDds(const Image& image);

}  // namespace gfx
