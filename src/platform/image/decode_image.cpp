// DecodeImage: the file family told by its first bytes, each handed to its decoder. Apart from
// image.cpp, whose helpers the decoders use.
#include "platform/image/dds.h"
#include "platform/image/decoders.h"
#include "platform/image/image.h"

namespace gfx {

bool DecodeImage(const uint8_t* data, size_t size, Image* out) {
  *out = Image{};
  if (!data || size == 0) return false;
  bool ok = IsDds(data, size)    ? DecodeDds(data, size, out)
            : IsJpeg(data, size) ? DecodeJpeg(data, size, out)
            : IsPng(data, size)  ? DecodePng(data, size, out)
                                 : DecodeBmpOrTga(data, size, out);
  if (!ok) *out = Image{};
  return ok;
}

}  // namespace gfx
