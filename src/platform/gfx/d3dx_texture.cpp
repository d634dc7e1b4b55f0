/*
 * Turns encoded image bytes into a device texture. It decodes the bytes, picks size and format
 * from the load request, resamples when either differs from the image, trims or builds the mip
 * chain, and writes each level into a texture the device creates. The file variant reads the file
 * under a byte cap and hands the bytes on. The surface copy reads the source level back, resamples
 * it to the destination's size and format, and writes that one level.
 */
#include "platform/gfx/d3dx_texture.h"

#include "platform/files/read_file.h"
#include "platform/image/image.h"

namespace gfx {

TexturePtr CreateTextureFromMemory(Device& device, const uint8_t* data, size_t size,
                                   const TextureLoad& load, ImageInfo* info) {
  Image img;
  if (!DecodeImage(data, size, &img)) return nullptr;
  const ImageInfo source{img.width, img.height, img.format};
  // kDefaultSize rounds up to a power of two, so a 300-pixel-wide image becomes 512 wide; any
  // other requested width is used as given.
  uint32_t w = load.width == kDefaultSize ? NextPowerOfTwo(img.width) : load.width;
  uint32_t h = load.height == kDefaultSize ? NextPowerOfTwo(img.height) : load.height;
  Format format = load.format == Format::Unknown ? img.format : load.format;
  if (w == 0 || h == 0) return nullptr;

  Image tex;
  // The decoded levels are kept only when no resampling or conversion is needed; otherwise
  // Resample builds a new single picture.
  bool keepLevels = w == img.width && h == img.height && format == img.format;
  if (keepLevels) {
    tex = std::move(img);
  } else {
    tex = Resample(img, w, h, load.filter, format);
    if (tex.empty()) return nullptr;
  }
  uint32_t full = FullMipCount(w, h);
  // kDefaultMips (0) and any request above the full chain both give the full chain.
  uint32_t levels = load.mipLevels == kDefaultMips || load.mipLevels > full ? full : load.mipLevels;
  // Levels the file has beyond the request are dropped; missing ones are built below.
  if (tex.levels.size() > levels) tex.levels.resize(levels);
  if (tex.levels.size() < levels) {
    if (IsCompressed(tex.format)) {
      tex = Decompress(tex);  // mips of a compressed picture are built from its texels
    }
    BuildMipChain(&tex, levels);
  }
  TexturePtr t = device.CreateTexture(w, h, uint32_t(tex.levels.size()), load.usage, tex.format,
                                      load.pool);
  if (!t) return nullptr;
  for (uint32_t l = 0; l < t->LevelCount(); ++l) t->WriteLevel(l, tex.levels[l]);
  // Written only on success, with the decoded image's own size and format rather than the
  // texture's.
  if (info) *info = source;
  return t;
}

TexturePtr CreateTextureFromFile(Device& device, const std::string& path, const TextureLoad& load,
                                 ImageInfo* info) {
  // Pictures named by a document: no picture within the budget needs more bytes than this.
  constexpr uint64_t kMaxPictureFileBytes = 256u << 20;
  std::vector<uint8_t> bytes;
  if (!files::ReadWholeFile(path, kMaxPictureFileBytes, &bytes)) return nullptr;
  return CreateTextureFromMemory(device, bytes.data(), bytes.size(), load, info);
}

bool LoadSurfaceFromSurface(const SurfacePtr& dest, const SurfacePtr& source, Filter filter) {
  if (!dest || !source || !dest->GetTexture() || !source->GetTexture()) return false;
  Image src = source->Read();
  if (src.empty()) return false;
  const TexturePtr& dt = dest->GetTexture();
  Image scaled = Resample(src, dest->Width(), dest->Height(), filter, dt->GetFormat());
  // A resample that cannot reach the destination's format fails the copy rather than writing bytes
  // laid out for another format.
  if (scaled.empty() || scaled.format != dt->GetFormat()) return false;
  dt->WriteLevel(dest->Level(), scaled.levels[0]);
  return true;
}

}  // namespace gfx
