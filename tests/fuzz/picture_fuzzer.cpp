// Any bytes given to the picture loader (DDS, JPEG, PNG, BMP, TGA) either decode to a complete
// picture within the budget or to none: no crash, no read past the input, no allocation beyond
// the budget.
#include <cstdlib>

#include "platform/image/image.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  gfx::Image image;
  if (!gfx::DecodeImage(data, size, &image)) {
    if (!image.empty()) std::abort();
    return 0;
  }
  if (image.empty() || !gfx::WithinImageBudget(image.width, image.height)) std::abort();
  for (size_t l = 0; l < image.levels.size(); ++l)
    if (image.levels[l].size() != gfx::LevelBytes(image.format,
                                                  gfx::MipExtent(image.width, uint32_t(l)),
                                                  gfx::MipExtent(image.height, uint32_t(l))))
      std::abort();
  // What texture creation does next with a compressed picture.
  if (gfx::IsCompressed(image.format)) gfx::Decompress(image);
  return 0;
}
