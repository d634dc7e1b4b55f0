/*
 * Converts between texel layouts and builds derived images: DXT decompression, resampling, mip
 * chains, normal maps and single-texel reads. Most paths go through Raw: LoadRaw unpacks any
 * uncompressed format into four floats and StoreRaw packs them back with rounding and clamping, so
 * every filter works on one representation. Compressed input is first expanded by Decompress into
 * A8R8G8B8 and is then handled like any other image. RawView supplies edge-clamped sampling, and
 * TentTaps supplies the weights that Resample applies in two separable passes.
 */
#include "platform/image/image.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>

namespace gfx {
namespace {

// Channel values before normalisation: 0..255 for unsigned bytes, signed integers for V formats.
using Raw = std::array<float, 4>;

// Bytes of the 32-bit and 24-bit formats sit in memory as B, G, R(, A) and are reordered to R, G,
// B, A; formats without alpha read 255 there, and V formats keep signed values in the first two
// channels.
Raw LoadRaw(Format f, const uint8_t* p) {
  switch (f) {
    case Format::A8R8G8B8:
      return {float(p[2]), float(p[1]), float(p[0]), float(p[3])};
    case Format::X8R8G8B8:
      return {float(p[2]), float(p[1]), float(p[0]), 255.0f};
    case Format::R8G8B8:
      return {float(p[2]), float(p[1]), float(p[0]), 255.0f};
    case Format::A8:
      return {0.0f, 0.0f, 0.0f, float(p[0])};
    case Format::L8:
      return {float(p[0]), float(p[0]), float(p[0]), 255.0f};
    case Format::V8U8:
      return {float(int8_t(p[0])), float(int8_t(p[1])), 0.0f, 0.0f};
    case Format::V16U16: {
      int16_t u, v;
      std::memcpy(&u, p, 2);
      std::memcpy(&v, p + 2, 2);
      return {float(u), float(v), 0.0f, 0.0f};
    }
    default:
      return {0, 0, 0, 0};
  }
}

// Rounds to nearest, then clamps: 255.6 gives 255 and -3.2 gives 0.
uint8_t Byte(float v) { return uint8_t(std::clamp(std::lround(v), 0L, 255L)); }

void StoreRaw(Format f, const Raw& c, uint8_t* p) {
  switch (f) {
    case Format::A8R8G8B8:
    case Format::X8R8G8B8:
      p[0] = Byte(c[2]);
      p[1] = Byte(c[1]);
      p[2] = Byte(c[0]);
      p[3] = f == Format::X8R8G8B8 ? 0xFF : Byte(c[3]);
      break;
    case Format::A8:
      p[0] = Byte(c[3]);
      break;
    case Format::L8:
      p[0] = Byte(c[0]);
      break;
    case Format::V8U8:
      // Signed formats clamp to their type's range, so 130.0 stores as 127 rather than wrapping.
      p[0] = uint8_t(int8_t(std::clamp(std::lround(c[0]), -128L, 127L)));
      p[1] = uint8_t(int8_t(std::clamp(std::lround(c[1]), -128L, 127L)));
      break;
    case Format::V16U16: {
      int16_t u = int16_t(std::clamp(std::lround(c[0]), -32768L, 32767L));
      int16_t v = int16_t(std::clamp(std::lround(c[1]), -32768L, 32767L));
      std::memcpy(p, &u, 2);
      std::memcpy(p + 2, &v, 2);
      break;
    }
    default:
      break;
  }
}

// ---- DXT ----

void Unpack565(uint16_t c, uint8_t rgb[3]) {
  // Widens 5- and 6-bit fields by repeating their top bits into the low ones, so 31 becomes 255
  // and 16 becomes 132.
  uint8_t r = (c >> 11) & 31, g = (c >> 5) & 63, b = c & 31;
  rgb[0] = uint8_t((r << 3) | (r >> 2));
  rgb[1] = uint8_t((g << 2) | (g >> 4));
  rgb[2] = uint8_t((b << 3) | (b >> 2));
}

// Writes the 16 texels of one colour block as B, G, R, A; `fourColour` forces the opaque
// four-colour mode that DXT3/5 blocks always use.
void DecodeColourBlock(const uint8_t* b, bool fourColour, uint8_t out[16][4]) {
  uint16_t c0 = uint16_t(b[0] | (b[1] << 8)), c1 = uint16_t(b[2] | (b[3] << 8));
  uint8_t pal[4][4];
  uint8_t a[3], z[3];
  Unpack565(c0, a);
  Unpack565(c1, z);
  for (int k = 0; k < 3; ++k) {
    pal[0][k] = a[k];
    pal[1][k] = z[k];
  }
  pal[0][3] = pal[1][3] = 255;
  // Outside DXT3/5, the order of the endpoints chooses the mode: c0 > c1 gives two colours at
  // thirds between them, otherwise one midpoint and transparent black.
  if (fourColour || c0 > c1) {
    for (int k = 0; k < 3; ++k) {
      // The + 1 rounds to nearest: endpoints 255 and 0 give 170 and 85.
      pal[2][k] = uint8_t((2 * a[k] + z[k] + 1) / 3);
      pal[3][k] = uint8_t((a[k] + 2 * z[k] + 1) / 3);
    }
    pal[2][3] = pal[3][3] = 255;
  } else {
    for (int k = 0; k < 3; ++k) {
      pal[2][k] = uint8_t((a[k] + z[k]) / 2);
      pal[3][k] = 0;
    }
    pal[2][3] = 255;
    pal[3][3] = 0;
  }
  uint32_t bits = uint32_t(b[4]) | (uint32_t(b[5]) << 8) | (uint32_t(b[6]) << 16) |
                  (uint32_t(b[7]) << 24);
  for (int i = 0; i < 16; ++i) {
    const uint8_t* c = pal[(bits >> (2 * i)) & 3];
    out[i][0] = c[2];
    out[i][1] = c[1];
    out[i][2] = c[0];
    out[i][3] = c[3];
  }
}

void DecodeDxtBlock(Format f, const uint8_t* block, uint8_t out[16][4]) {
  if (f == Format::DXT1) {
    DecodeColourBlock(block, false, out);
    return;
  }
  // DXT3 and DXT5 blocks hold 8 bytes of alpha first and the colour block in their second half.
  DecodeColourBlock(block + 8, true, out);
  if (f == Format::DXT3) {
    for (int i = 0; i < 16; ++i) {
      // Four bits per texel, low nibble first; multiplying by 17 maps 0..15 onto 0..255.
      uint8_t nib = (block[i / 2] >> ((i & 1) * 4)) & 15;
      out[i][3] = uint8_t(nib * 17);
    }
    return;
  }
  uint8_t a0 = block[0], a1 = block[1];
  uint8_t pal[8] = {a0, a1};
  // With a0 > a1, six interpolated steps fill the palette, else four steps plus fixed 0 and 255;
  // for a0 = 255, a1 = 0 the first step is (6 * 255 + 3) / 7 = 219.
  if (a0 > a1) {
    for (int k = 1; k <= 6; ++k) pal[k + 1] = uint8_t(((7 - k) * a0 + k * a1 + 3) / 7);
  } else {
    for (int k = 1; k <= 4; ++k) pal[k + 1] = uint8_t(((5 - k) * a0 + k * a1 + 2) / 5);
    pal[6] = 0;
    pal[7] = 255;
  }
  uint64_t bits = 0;
  for (int k = 0; k < 6; ++k) bits |= uint64_t(block[2 + k]) << (8 * k);
  for (int i = 0; i < 16; ++i) out[i][3] = pal[(bits >> (3 * i)) & 7];
}

std::vector<uint8_t> DecompressLevel(Format f, const std::vector<uint8_t>& src, uint32_t w,
                                     uint32_t h) {
  std::vector<uint8_t> dst(size_t(w) * h * 4);
  size_t blockBytes = f == Format::DXT1 ? 8 : 16;
  // Blocks cover 4x4 texels, so a 5-wide level needs two blocks per row, and columns 5..7 of the
  // second block are dropped by the bounds test below.
  uint32_t bw = (w + 3) / 4, bh = (h + 3) / 4;
  uint8_t texels[16][4];
  for (uint32_t by = 0; by < bh; ++by)
    for (uint32_t bx = 0; bx < bw; ++bx) {
      size_t off = (size_t(by) * bw + bx) * blockBytes;
      // A source shorter than the block grid stops decoding early; texels not yet reached stay
      // zero.
      if (off + blockBytes > src.size()) return dst;
      DecodeDxtBlock(f, src.data() + off, texels);
      for (int i = 0; i < 16; ++i) {
        uint32_t x = bx * 4 + (i & 3), y = by * 4 + (i >> 2);
        if (x < w && y < h) std::memcpy(&dst[(size_t(y) * w + x) * 4], texels[i], 4);
      }
    }
  return dst;
}

// Samples the raw level with clamped edges.
struct RawView {
  Format format;
  uint32_t w, h;
  const uint8_t* data;
  Raw At(int x, int y) const {
    // Coordinates outside the level repeat the edge texels, which the filters and the mip builder
    // rely on at borders.
    x = std::clamp(x, 0, int(w) - 1);
    y = std::clamp(y, 0, int(h) - 1);
    return LoadRaw(format, data + (size_t(y) * w + x) * TexelBytes(format));
  }
};

// Weights of the tent filter for one destination coordinate.
struct Taps {
  std::vector<int> index;
  std::vector<float> weight;
};

// When shrinking, widen stretches the tent to the scale factor. For src 4, dst 2 with widen,
// destination 0 has centre 1.0 and radius 2; its taps are indices 0, 0, 1, 2 with normalised
// weights 0.125, 0.375, 0.375, 0.125.
std::vector<Taps> TentTaps(uint32_t src, uint32_t dst, bool widen) {
  std::vector<Taps> taps(dst);
  float scale = float(src) / float(dst);
  float radius = widen ? std::max(scale, 1.0f) : 1.0f;
  for (uint32_t i = 0; i < dst; ++i) {
    float centre = (i + 0.5f) * scale;
    int lo = int(std::floor(centre - radius - 0.5f)), hi = int(std::ceil(centre + radius - 0.5f));
    float total = 0;
    for (int s = lo; s <= hi; ++s) {
      float wgt = 1.0f - std::fabs(s + 0.5f - centre) / radius;
      if (wgt <= 0) continue;
      taps[i].index.push_back(std::clamp(s, 0, int(src) - 1));
      taps[i].weight.push_back(wgt);
      total += wgt;
    }
    if (total <= 0) {
      taps[i].index.push_back(std::clamp(int(centre), 0, int(src) - 1));
      taps[i].weight.push_back(1.0f);
      total = 1.0f;
    }
    // Normalising makes the weights sum to one, so taps clamped onto the edge neither brighten nor
    // darken it.
    for (float& wgt : taps[i].weight) wgt /= total;
  }
  return taps;
}

}  // namespace

uint32_t NextPowerOfTwo(uint32_t v) {
  uint32_t p = 1;
  while (p < v && p < (1u << 31)) p <<= 1;
  return p;
}

bool WithinImageBudget(uint64_t width, uint64_t height) {
  return width > 0 && height > 0 && width <= kMaxImageExtent && height <= kMaxImageExtent &&
         width * height <= kMaxImagePixels;
}

Image Decompress(const Image& in) {
  if (!IsCompressed(in.format)) return in;
  Image out;
  out.format = Format::A8R8G8B8;
  out.width = in.width;
  out.height = in.height;
  for (size_t l = 0; l < in.levels.size(); ++l)
    out.levels.push_back(DecompressLevel(in.format, in.levels[l], MipExtent(in.width, uint32_t(l)),
                                         MipExtent(in.height, uint32_t(l))));
  return out;
}

Image Resample(const Image& input, uint32_t width, uint32_t height, Filter filter, Format format) {
  Image out;
  // Only level 0 of the source is read, and the result always has a single level.
  if (input.empty() || width == 0 || height == 0) return out;
  Image decompressed;
  if (IsCompressed(input.format)) decompressed = Decompress(input);
  const Image& s = IsCompressed(input.format) ? decompressed : input;
  out.format = format == Format::Unknown ? s.format : format;
  // StoreRaw writes neither 3-byte nor block formats, so these targets become X8R8G8B8 and
  // A8R8G8B8.
  if (out.format == Format::R8G8B8) out.format = Format::X8R8G8B8;
  if (IsCompressed(out.format)) out.format = Format::A8R8G8B8;
  out.width = width;
  out.height = height;
  size_t outBpp = TexelBytes(out.format);
  std::vector<uint8_t> level(size_t(width) * height * outBpp, 0);
  RawView view{s.format, s.width, s.height, s.levels[0].data()};

  auto store = [&](uint32_t x, uint32_t y, const Raw& c) {
    StoreRaw(out.format, c, &level[(size_t(y) * width + x) * outBpp]);
  };

  switch (filter) {
    case Filter::None:
      // None copies the overlap without scaling; destination texels beyond the source stay zero.
      for (uint32_t y = 0; y < std::min(height, s.height); ++y)
        for (uint32_t x = 0; x < std::min(width, s.width); ++x) store(x, y, view.At(int(x), int(y)));
      break;
    case Filter::Point:
      for (uint32_t y = 0; y < height; ++y)
        for (uint32_t x = 0; x < width; ++x)
          store(x, y,
                view.At(int(uint64_t(x) * s.width / width), int(uint64_t(y) * s.height / height)));
      break;
    case Filter::Linear:
    case Filter::Triangle:
    case Filter::Box: {
      // Triangle and Box share the widened tent; only Linear keeps a one-texel radius.
      bool widen = filter != Filter::Linear;
      auto tx = TentTaps(s.width, width, widen);
      auto ty = TentTaps(s.height, height, widen);
      // Horizontal pass into floats, then vertical.
      std::vector<Raw> rows(size_t(s.height) * width);
      for (uint32_t y = 0; y < s.height; ++y)
        for (uint32_t x = 0; x < width; ++x) {
          Raw acc{0, 0, 0, 0};
          for (size_t k = 0; k < tx[x].index.size(); ++k) {
            Raw c = view.At(tx[x].index[k], int(y));
            for (int ch = 0; ch < 4; ++ch) acc[ch] += c[ch] * tx[x].weight[k];
          }
          rows[size_t(y) * width + x] = acc;
        }
      for (uint32_t y = 0; y < height; ++y)
        for (uint32_t x = 0; x < width; ++x) {
          Raw acc{0, 0, 0, 0};
          for (size_t k = 0; k < ty[y].index.size(); ++k) {
            const Raw& c = rows[size_t(ty[y].index[k]) * width + x];
            for (int ch = 0; ch < 4; ++ch) acc[ch] += c[ch] * ty[y].weight[k];
          }
          store(x, y, acc);
        }
      break;
    }
  }
  out.levels.push_back(std::move(level));
  return out;
}

void BuildMipChain(Image* image, uint32_t levels) {
  if (image->empty() || IsCompressed(image->format)) return;
  uint32_t full = FullMipCount(image->width, image->height);
  // A count of 0, or one beyond the full chain, builds the full chain; every level after the first
  // is discarded and rebuilt.
  if (levels == 0 || levels > full) levels = full;
  image->levels.resize(1);
  size_t bpp = TexelBytes(image->format);
  for (uint32_t l = 1; l < levels; ++l) {
    uint32_t pw = MipExtent(image->width, l - 1), ph = MipExtent(image->height, l - 1);
    uint32_t w = MipExtent(image->width, l), h = MipExtent(image->height, l);
    RawView view{image->format, pw, ph, image->levels[l - 1].data()};
    std::vector<uint8_t> level(size_t(w) * h * bpp);
    for (uint32_t y = 0; y < h; ++y)
      for (uint32_t x = 0; x < w; ++x) {
        Raw acc{0, 0, 0, 0};
        for (int dy = 0; dy < 2; ++dy)
          for (int dx = 0; dx < 2; ++dx) {
            // Each new texel averages a 2x2 square of the level above; for an odd width the last
            // square reads its clamped edge column twice.
            Raw c = view.At(int(x * 2 + dx), int(y * 2 + dy));
            for (int ch = 0; ch < 4; ++ch) acc[ch] += c[ch] * 0.25f;
          }
        StoreRaw(image->format, acc, &level[(size_t(y) * w + x) * bpp]);
      }
    image->levels.push_back(std::move(level));
  }
}

Image ComputeNormalMap(const Image& heights, Format format, float amplitude) {
  Image out;
  if (heights.empty() ||
      (format != Format::A8R8G8B8 && format != Format::V8U8 && format != Format::V16U16))
    return out;
  Image src = IsCompressed(heights.format) ? Decompress(heights) : heights;
  RawView view{src.format, src.width, src.height, src.levels[0].data()};
  // Height is the first Raw channel divided by 255: red for RGB formats and luminance for L8.
  auto h = [&](int x, int y) { return view.At(x, y)[0] / 255.0f; };
  out.format = format;
  out.width = src.width;
  out.height = src.height;
  size_t bpp = TexelBytes(format);
  std::vector<uint8_t> level(size_t(out.width) * out.height * bpp);
  for (uint32_t y = 0; y < out.height; ++y)
    for (uint32_t x = 0; x < out.width; ++x) {
      int xi = int(x), yi = int(y);
      // Central differences: heights 0 at x-1 and 255 at x+1 with amplitude 1 give dx = 0.5 and a
      // normal of (-0.447, 0, 0.894), stored in A8R8G8B8 as red 70.
      float dx = (h(xi + 1, yi) - h(xi - 1, yi)) * 0.5f * amplitude;
      float dy = (h(xi, yi + 1) - h(xi, yi - 1)) * 0.5f * amplitude;
      float len = std::sqrt(dx * dx + dy * dy + 1.0f);
      float nx = -dx / len, ny = -dy / len, nz = 1.0f / len;
      Raw c;
      // A8R8G8B8 maps each component from -1..1 onto 0..255; the signed formats store only x and
      // y, scaled to their positive range.
      if (format == Format::A8R8G8B8)
        c = {(nx + 1) * 127.5f, (ny + 1) * 127.5f, (nz + 1) * 127.5f, 255.0f};
      else if (format == Format::V8U8)
        c = {nx * 127.0f, ny * 127.0f, 0, 0};
      else
        c = {nx * 32767.0f, ny * 32767.0f, 0, 0};
      StoreRaw(format, c, &level[(size_t(y) * out.width + x) * bpp]);
    }
  out.levels.push_back(std::move(level));
  return out;
}

Texel ReadTexel(const Image& image, uint32_t x, uint32_t y, uint32_t level) {
  if (level >= image.levels.size()) return {};
  uint32_t w = MipExtent(image.width, level), h = MipExtent(image.height, level);
  if (x >= w || y >= h) return {};
  // Each call decompresses the whole requested level just to read one texel from it.
  if (IsCompressed(image.format)) {
    Image one;
    one.format = image.format;
    one.width = w;
    one.height = h;
    one.levels.push_back(image.levels[level]);
    return ReadTexel(Decompress(one), x, y, 0);
  }
  Raw c = LoadRaw(image.format, image.levels[level].data() + (size_t(y) * w + x) * TexelBytes(image.format));
  // Signed formats return x and y divided by 127 or 32767 with the last two channels set to 1; all
  // other formats divide all four channels by 255.
  if (image.format == Format::V8U8) return {c[0] / 127.0f, c[1] / 127.0f, 1, 1};
  if (image.format == Format::V16U16) return {c[0] / 32767.0f, c[1] / 32767.0f, 1, 1};
  return {c[0] / 255.0f, c[1] / 255.0f, c[2] / 255.0f, c[3] / 255.0f};
}

}  // namespace gfx
