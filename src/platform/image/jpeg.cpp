// JPEG through libjpeg-turbo, a decoder made for untrusted input.
#include <turbojpeg.h>

#include <memory>

#include "platform/image/decoders.h"

namespace gfx {
namespace {

struct HandleCloser {
  void operator()(void* handle) const { tjDestroy(handle); }
};
using Decompressor = std::unique_ptr<void, HandleCloser>;

// Accurate integer transform as D3DX and stb_image use; a warning (a truncated or damaged
// stream) fails the picture rather than showing grey; progressive files with absurd numbers of
// scans are refused.
constexpr int kFlags = TJFLAG_ACCURATEDCT | TJFLAG_STOPONWARNING | TJFLAG_LIMITSCANS;

uint8_t Scale(uint8_t value, uint8_t black) {
  uint32_t t = uint32_t(value) * black + 128;
  return uint8_t((t + (t >> 8)) >> 8);
}

}  // namespace

bool IsJpeg(const uint8_t* data, size_t size) {
  return size >= 3 && data[0] == 0xFF && data[1] == 0xD8 && data[2] == 0xFF;
}

bool DecodeJpeg(const uint8_t* data, size_t size, Image* out) {
  Decompressor tj(tjInitDecompress());
  if (!tj) return false;
  int width = 0, height = 0, subsampling = 0, colourSpace = 0;
  if (tjDecompressHeader3(tj.get(), data, size, &width, &height, &subsampling, &colourSpace) != 0)
    return false;
  if (width <= 0 || height <= 0 || !WithinImageBudget(uint64_t(width), uint64_t(height)))
    return false;
  // Adobe's CMYK and YCCK files come out as stored (inverted) CMYK; the others as B, G, R, 255.
  const bool cmyk = colourSpace == TJCS_CMYK || colourSpace == TJCS_YCCK;
  std::vector<uint8_t> level(size_t(width) * size_t(height) * 4);
  if (tjDecompress2(tj.get(), data, size, level.data(), width, width * 4, height,
                    cmyk ? TJPF_CMYK : TJPF_BGRA, kFlags) != 0)
    return false;
  if (cmyk)
    for (size_t i = 0; i < level.size(); i += 4) {
      uint8_t* p = &level[i];
      const uint8_t r = Scale(p[0], p[3]), g = Scale(p[1], p[3]), b = Scale(p[2], p[3]);
      p[0] = b;
      p[1] = g;
      p[2] = r;
      p[3] = 0xFF;
    }
  out->format = Format::X8R8G8B8;
  out->width = uint32_t(width);
  out->height = uint32_t(height);
  out->levels.clear();
  out->levels.push_back(std::move(level));
  return true;
}

}  // namespace gfx
