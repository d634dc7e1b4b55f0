/*
 * Reads and writes DirectDraw Surface files: a four-byte magic, a 124-byte header whose embedded
 * pixel format selects a gfx::Format, then every mip level packed back to back, largest first.
 * DecodeDds maps the pixel format through FromFourCC or FromMasks, checks the size and the level
 * count, and copies each level, widening 24-bit texels to 32. EncodeDds writes the header fields
 * in the same order and at the same offsets that DecodeDds reads them.
 */
#include "platform/image/dds.h"

#include <cstring>

namespace gfx {
namespace {

constexpr uint32_t kMagic = 0x20534444;  // "DDS "
constexpr uint32_t kHeaderSize = 124;

// Pixel-format flags.
constexpr uint32_t kAlphaPixels = 0x1;
constexpr uint32_t kAlphaOnly = 0x2;
constexpr uint32_t kFourCC = 0x4;
constexpr uint32_t kRgb = 0x40;
constexpr uint32_t kLuminance = 0x20000;
constexpr uint32_t kBumpDuDv = 0x80000;

// Header flags and caps we write.
constexpr uint32_t kCaps = 0x1, kHeight = 0x2, kWidth = 0x4, kPitch = 0x8, kPixelFormat = 0x1000,
                   kMipCount = 0x20000, kLinearSize = 0x80000;
constexpr uint32_t kCapsTexture = 0x1000, kCapsMipmap = 0x400000, kCapsComplex = 0x8;

// Puts the first character in the low byte, so the four characters in file order, read as a
// little-endian number, compare equal to the code.
constexpr uint32_t FourCC(char a, char b, char c, char d) {
  return uint32_t(uint8_t(a)) | (uint32_t(uint8_t(b)) << 8) | (uint32_t(uint8_t(c)) << 16) |
         (uint32_t(uint8_t(d)) << 24);
}

struct PixelFormat {
  uint32_t size, flags, fourCC, bits, r, g, b, a;
};

// Copying through memcpy lets the header be read at any offset without an aligned pointer.
uint32_t U32(const uint8_t* p) {
  uint32_t v;
  std::memcpy(&v, p, 4);
  return v;
}

Format FromFourCC(uint32_t code) {
  switch (code) {
    case FourCC('D', 'X', 'T', '1'): return Format::DXT1;
    // DXT2 and DXT4 are read with the DXT3 and DXT5 block layouts.
    case FourCC('D', 'X', 'T', '2'):
    case FourCC('D', 'X', 'T', '3'): return Format::DXT3;
    case FourCC('D', 'X', 'T', '4'):
    case FourCC('D', 'X', 'T', '5'): return Format::DXT5;
    // Direct3D format numbers stored in the FourCC field.
    case 20: return Format::R8G8B8;
    case 21: return Format::A8R8G8B8;
    case 22: return Format::X8R8G8B8;
    case 28: return Format::A8;
    case 50: return Format::L8;
    case 60: return Format::V8U8;
    case 64: return Format::V16U16;
    default: return Format::Unknown;
  }
}

Format FromMasks(const PixelFormat& pf) {
  // Once the bump flag is set, only the two exact signed layouts are accepted; anything else is
  // Unknown, even if other flags would match.
  if (pf.flags & kBumpDuDv) {
    if (pf.bits == 16 && pf.r == 0xFF && pf.g == 0xFF00) return Format::V8U8;
    if (pf.bits == 32 && pf.r == 0xFFFF && pf.g == 0xFFFF0000) return Format::V16U16;
    return Format::Unknown;
  }
  if ((pf.flags & kAlphaOnly) && pf.bits == 8 && pf.a == 0xFF) return Format::A8;
  // An 8-bit luminance format that also claims alpha is not L8 and ends as Unknown.
  if ((pf.flags & kLuminance) && pf.bits == 8 && pf.r == 0xFF && !(pf.flags & kAlphaPixels))
    return Format::L8;
  if (pf.flags & kRgb) {
    bool argbMasks = pf.r == 0xFF0000 && pf.g == 0xFF00 && pf.b == 0xFF;
    // Masks 0xFF0000, 0xFF00 and 0xFF at 32 bits give A8R8G8B8 only with the alpha flag and alpha
    // mask 0xFF000000; otherwise the fourth byte counts as unused X.
    if (pf.bits == 32 && argbMasks)
      return (pf.flags & kAlphaPixels) && pf.a == 0xFF000000 ? Format::A8R8G8B8
                                                              : Format::X8R8G8B8;
    if (pf.bits == 24 && argbMasks) return Format::R8G8B8;
  }
  return Format::Unknown;
}

void Put(std::vector<uint8_t>& out, uint32_t v) {
  uint8_t b[4];
  std::memcpy(b, &v, 4);
  out.insert(out.end(), b, b + 4);
}

}  // namespace

bool IsDds(const uint8_t* data, size_t size) { return size >= 4 && U32(data) == kMagic; }

bool DecodeDds(const uint8_t* data, size_t size, Image* out) {
  if (size < 4 + kHeaderSize || !IsDds(data, size)) return false;
  const uint8_t* h = data + 4;
  if (U32(h) != kHeaderSize) return false;
  uint32_t flags = U32(h + 4);
  uint32_t height = U32(h + 8), width = U32(h + 12);
  // The stored count is used only when its flag is set; a stored 0 becomes 1 below, and a count
  // beyond the full chain for this size is refused.
  uint32_t mipCount = (flags & kMipCount) ? U32(h + 24) : 1;
  PixelFormat pf{U32(h + 72), U32(h + 76), U32(h + 80), U32(h + 84),
                 U32(h + 88), U32(h + 92), U32(h + 96), U32(h + 100)};
  if (!WithinImageBudget(width, height)) return false;
  Format format = (pf.flags & kFourCC) ? FromFourCC(pf.fourCC) : FromMasks(pf);
  if (format == Format::Unknown) return false;
  if (mipCount == 0) mipCount = 1;
  if (mipCount > FullMipCount(width, height)) return false;

  // Reported as X8R8G8B8 because the loop below widens each 3-byte texel to 4 with an opaque
  // fourth byte; LevelBytes still sizes each level with the stored format.
  out->format = format == Format::R8G8B8 ? Format::X8R8G8B8 : format;
  out->width = width;
  out->height = height;
  out->levels.clear();
  size_t offset = 4 + kHeaderSize;
  for (uint32_t l = 0; l < mipCount; ++l) {
    uint32_t w = MipExtent(width, l), hgt = MipExtent(height, l);
    size_t bytes = LevelBytes(format, w, hgt);
    // offset never exceeds size, so size - offset cannot wrap; a file that ends inside any level
    // is refused.
    if (bytes > size - offset) return false;
    const uint8_t* src = data + offset;
    if (format == Format::R8G8B8) {
      std::vector<uint8_t> level(size_t(w) * hgt * 4);
      for (size_t i = 0; i < size_t(w) * hgt; ++i) {
        std::memcpy(&level[i * 4], src + i * 3, 3);
        level[i * 4 + 3] = 0xFF;
      }
      out->levels.push_back(std::move(level));
    } else {
      out->levels.emplace_back(src, src + bytes);
    }
    offset += bytes;
  }
  return true;
}

std::vector<uint8_t> EncodeDds(const Image& image) {
  std::vector<uint8_t> out;
  if (image.empty()) return out;
  Put(out, kMagic);
  Put(out, kHeaderSize);
  bool compressed = IsCompressed(image.format);
  // Compressed images store the byte size of the top level in the following field, others the byte
  // length of one row.
  uint32_t flags = kCaps | kHeight | kWidth | kPixelFormat | (compressed ? kLinearSize : kPitch);
  if (image.levels.size() > 1) flags |= kMipCount;
  Put(out, flags);
  Put(out, image.height);
  Put(out, image.width);
  Put(out, uint32_t(compressed ? LevelBytes(image.format, image.width, image.height)
                               : RowPitch(image.format, image.width)));
  Put(out, 0);  // depth
  Put(out, uint32_t(image.levels.size()));
  // Eleven reserved words bring the pixel format to byte 72 of the header, where DecodeDds reads
  // it.
  for (int i = 0; i < 11; ++i) Put(out, 0);
  PixelFormat pf{32, 0, 0, 0, 0, 0, 0, 0};
  switch (image.format) {
    case Format::DXT1: pf.flags = kFourCC; pf.fourCC = FourCC('D', 'X', 'T', '1'); break;
    case Format::DXT3: pf.flags = kFourCC; pf.fourCC = FourCC('D', 'X', 'T', '3'); break;
    case Format::DXT5: pf.flags = kFourCC; pf.fourCC = FourCC('D', 'X', 'T', '5'); break;
    case Format::A8R8G8B8:
      pf = {32, kRgb | kAlphaPixels, 0, 32, 0xFF0000, 0xFF00, 0xFF, 0xFF000000};
      break;
    case Format::X8R8G8B8: pf = {32, kRgb, 0, 32, 0xFF0000, 0xFF00, 0xFF, 0}; break;
    case Format::A8: pf = {32, kAlphaOnly, 0, 8, 0, 0, 0, 0xFF}; break;
    case Format::L8: pf = {32, kLuminance, 0, 8, 0xFF, 0, 0, 0}; break;
    case Format::V8U8: pf = {32, kBumpDuDv, 0, 16, 0xFF, 0xFF00, 0, 0}; break;
    case Format::V16U16: pf = {32, kBumpDuDv, 0, 32, 0xFFFF, 0xFFFF0000, 0, 0}; break;
    // R8G8B8 and any format without a layout here give an empty result, the same as an empty
    // image.
    default: return {};
  }
  for (uint32_t v : {pf.size, pf.flags, pf.fourCC, pf.bits, pf.r, pf.g, pf.b, pf.a}) Put(out, v);
  // The mipmap and complex caps are set only for more than one level, matching the mip-count flag
  // above.
  uint32_t caps = kCapsTexture | (image.levels.size() > 1 ? kCapsMipmap | kCapsComplex : 0);
  Put(out, caps);
  // Four more zero words close the 124-byte header.
  for (int i = 0; i < 4; ++i) Put(out, 0);
  for (const auto& level : image.levels) out.insert(out.end(), level.begin(), level.end());
  return out;
}

}  // namespace gfx
