/*
 * Builds small encoded images in memory for tests. Pixels are packed tightly row by row, top row
 * first, then handed to stb_image_write. Its write callback, Append, gathers the encoded bytes
 * into a vector that is returned.
 */
#include "test_images.h"

#define STB_IMAGE_WRITE_IMPLEMENTATION
#define STB_IMAGE_WRITE_STATIC
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wunused-function"
#pragma GCC diagnostic ignored "-Wmissing-field-initializers"
#include <stb_image_write.h>
#pragma GCC diagnostic pop

namespace test {
namespace {

// stb may call this more than once per encode with consecutive chunks; ctx is the vector given at
// the call, so the chunks pile up in order.
void Append(void* ctx, void* data, int size) {
  auto* out = static_cast<std::vector<uint8_t>*>(ctx);
  auto* p = static_cast<uint8_t*>(data);
  out->insert(out->end(), p, p + size);
}

}  // namespace

std::vector<uint8_t> EncodePng(int w, int h, int channels,
                               const std::function<std::array<uint8_t, 4>(int, int)>& pixel) {
  std::vector<uint8_t> raw;
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      auto p = pixel(x, y);
      // Only the first `channels` bytes of each r, g, b, a are kept, so with 3 channels the alpha
      // is dropped.
      raw.insert(raw.end(), p.begin(), p.begin() + channels);
    }
  std::vector<uint8_t> out;
  stbi_write_png_to_func(Append, &out, w, h, channels, raw.data(), w * channels);
  return out;
}

std::vector<uint8_t> EncodeJpeg(int w, int h) {
  std::vector<uint8_t> raw(size_t(w) * h * 3);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      uint8_t* p = &raw[(size_t(y) * w + x) * 3];
      // Red grows from 0 at the left to just under 255 by integer division: with w = 4, x = 3
      // gives 3 * 255 / 4 = 191.
      p[0] = uint8_t(x * 255 / w);
      p[1] = uint8_t(y * 255 / h);
      p[2] = 128;
    }
  std::vector<uint8_t> out;
  stbi_write_jpg_to_func(Append, &out, w, h, 3, raw.data(), 90);
  return out;
}

void WritePng(const char* path, int w, int h, const uint8_t* rgba) {
  stbi_write_png(path, w, h, 4, rgba, w * 4);
}

}  // namespace test
