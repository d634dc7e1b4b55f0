// Windows bitmaps and Targa pictures through stb_image, behind our own size budget.
#define STB_IMAGE_STATIC
#define STB_IMAGE_IMPLEMENTATION
#define STBI_ONLY_BMP
#define STBI_ONLY_TGA
#define STBI_NO_STDIO
#define STBI_NO_LINEAR
#define STBI_NO_HDR
#define STBI_MAX_DIMENSIONS 8192
#if defined(__GNUC__)
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wunused-function"
#pragma GCC diagnostic ignored "-Wmissing-field-initializers"
#endif
#include <stb_image.h>
#if defined(__GNUC__)
#pragma GCC diagnostic pop
#endif

#include <memory>

#include "platform/image/decoders.h"

namespace gfx {
namespace {

uint32_t Le(const uint8_t* p, int bytes) {
  uint32_t v = 0;
  for (int i = bytes - 1; i >= 0; --i) v = (v << 8) | p[i];
  return v;
}

// stb_image reads missing bytes as zeros, or leaves the texels of a short Targa picture as the
// memory held, so a few bytes could claim a picture of the whole budget and "decode". The
// texels must fit in the file as stored: rows of packed bits for a bitmap; for a Targa picture
// its header, name and colour map, then its texels or run-length packets (at most 128 texels in
// two bytes).
bool FileCouldHoldTexels(const uint8_t* data, size_t size, uint64_t w, uint64_t h) {
  uint64_t bytes = 0;
  if (size >= 2 && data[0] == 'B' && data[1] == 'M') {
    if (size < 30) return false;
    const uint32_t headerSize = Le(data + 14, 4);
    const uint64_t bits = Le(data + (headerSize == 12 ? 24 : 28), 2);
    bytes = (w * bits + 31) / 32 * 4 * h;
  } else {
    if (size < 18) return false;
    const bool runLength = data[2] & 8;
    const uint64_t texelBytes = (uint64_t(data[16]) + 7) / 8;
    const uint64_t mapBytes = data[1] == 1 ? Le(data + 5, 2) * ((uint64_t(data[7]) + 7) / 8) : 0;
    bytes = 18 + data[0] + mapBytes + (runLength ? (w * h + 63) / 64 : w * h * texelBytes);
  }
  return bytes <= size;
}

}  // namespace

bool DecodeBmpOrTga(const uint8_t* data, size_t size, Image* out) {
  if (size == 0 || size > size_t(INT32_MAX)) return false;
  int w = 0, h = 0, comp = 0;
  // The header alone first: nothing is allocated for a size beyond the budget or the file.
  if (!stbi_info_from_memory(data, int(size), &w, &h, &comp) || w <= 0 || h <= 0 ||
      !WithinImageBudget(uint64_t(w), uint64_t(h)) ||
      !FileCouldHoldTexels(data, size, uint64_t(w), uint64_t(h)))
    return false;
  std::unique_ptr<stbi_uc, void (*)(void*)> pixels(
      stbi_load_from_memory(data, int(size), &w, &h, &comp, 4), stbi_image_free);
  if (!pixels || w <= 0 || h <= 0 || !WithinImageBudget(uint64_t(w), uint64_t(h))) return false;
  // Like D3DX: a picture with an alpha channel keeps it, one without gets an opaque X channel.
  const bool alpha = comp == 2 || comp == 4;
  const size_t count = size_t(w) * size_t(h);
  std::vector<uint8_t> level(count * 4);
  const stbi_uc* p = pixels.get();
  for (size_t i = 0; i < count; ++i) {
    level[i * 4 + 0] = p[i * 4 + 2];
    level[i * 4 + 1] = p[i * 4 + 1];
    level[i * 4 + 2] = p[i * 4 + 0];
    level[i * 4 + 3] = alpha ? p[i * 4 + 3] : 0xFF;
  }
  out->format = alpha ? Format::A8R8G8B8 : Format::X8R8G8B8;
  out->width = uint32_t(w);
  out->height = uint32_t(h);
  out->levels.clear();
  out->levels.push_back(std::move(level));
  return true;
}

}  // namespace gfx
