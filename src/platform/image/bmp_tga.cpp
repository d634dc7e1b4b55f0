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

bool DecodeBmpOrTga(const uint8_t* data, size_t size, Image* out) {
  if (size == 0 || size > size_t(INT32_MAX)) return false;
  int w = 0, h = 0, comp = 0;
  // The header alone first: nothing is allocated for a size beyond the budget.
  if (!stbi_info_from_memory(data, int(size), &w, &h, &comp) || w <= 0 || h <= 0 ||
      !WithinImageBudget(uint64_t(w), uint64_t(h)))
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
