#pragma once
// Image decoding and resampling behind texture creation: JPEG through libjpeg-turbo, PNG through
// libpng, BMP and TGA through stb_image, DDS through our own reader; and the D3DX-style size
// rounding and filters.
#include <cstdint>
#include <vector>

#include "platform/gfx/format.h"

namespace gfx {

// Texels of one or more mip levels, in the memory layout of the format, top row first.
struct Image {
  Format format = Format::Unknown;
  uint32_t width = 0;
  uint32_t height = 0;
  std::vector<std::vector<uint8_t>> levels;
  bool empty() const { return levels.empty(); }
};

enum class Filter : uint8_t {
  None,      // no scaling: the source lands in the top-left corner, the rest is transparent black
  Point,     // nearest texel
  Linear,    // bilinear
  Triangle,  // tent filter that widens with the reduction, so minification averages
  Box,       // 2x2 average (mip generation)
};

// Decodes a file held in memory. Returns false (and leaves `out` empty) for anything it cannot
// read completely; never reads outside [data, data + size).
bool DecodeImage(const uint8_t* data, size_t size, Image* out);

// The budget of one picture, checked on the header before any texel is allocated, so a few
// bytes cannot make us allocate without bound: at most 8192 on a side and 2^25 texels
// (8192 x 4096; an 8K UHD picture fits).
constexpr uint32_t kMaxImageExtent = 8192;
constexpr uint64_t kMaxImagePixels = uint64_t(1) << 25;
bool WithinImageBudget(uint64_t width, uint64_t height);

uint32_t NextPowerOfTwo(uint32_t v);

// DXT blocks to A8R8G8B8; other formats are returned unchanged. All levels are converted.
Image Decompress(const Image& in);

// Level 0 of `in` scaled to width x height, in `format` (Unknown keeps the source format;
// compressed images come out as A8R8G8B8, R8G8B8 as X8R8G8B8; DXT is never produced).
Image Resample(const Image& in, uint32_t width, uint32_t height, Filter filter,
               Format format = Format::Unknown);

// Replaces the levels after level 0 by a chain of `levels` - 1 box-filtered reductions
// (levels = 0 means the full chain).
void BuildMipChain(Image* image, uint32_t levels);

// A normal map from the red channel of level 0 taken as a height field in 0..1: central
// differences scaled by `amplitude`, edges clamped, n = normalize(-dh/dx, -dh/dy, 1). Written to
// A8R8G8B8 as (n + 1) / 2 in red, green, blue with opaque alpha, or to V8U8 / V16U16 as the
// signed (x, y) of n (a bump map of du, dv). Empty for other formats.
Image ComputeNormalMap(const Image& heights, Format format, float amplitude);

// Texels as floats in the order r, g, b, a (for V8U8 / V16U16: du, dv, 1, 1 scaled to -1..1),
// for tests and CPU-side reads.
struct Texel {
  float r = 0, g = 0, b = 0, a = 0;
};
Texel ReadTexel(const Image& image, uint32_t x, uint32_t y, uint32_t level = 0);

}  // namespace gfx
