/*
 * Checks that image files in several formats either decode into a complete Image or fail and leave
 * it empty. It also covers the texel, resampling, mip, normal-map and size-budget helpers. Most
 * tests build a file in memory with EncodeDds, the hand-made PNG writer below, the turbojpeg
 * wrapper or literal header bytes. Some then overwrite chosen header bytes before calling
 * DecodeImage. Texels are read back through ReadTexel as floats, or compared byte for byte in
 * level 0.
 */
#include "platform/image/image.h"

#include <gtest/gtest.h>
#include <turbojpeg.h>
#include <zlib.h>

#include <cmath>
#include <cstring>
#include <tuple>

#include "platform/image/dds.h"
#include "test_images.h"

using namespace gfx;

namespace {

// Wraps bytes as the only level without checking their count, so callers must pass the size the
// format needs, such as 3 x 2 texels of 4 bytes giving 24 bytes.
Image Make(Format f, uint32_t w, uint32_t h, std::vector<uint8_t> bytes) {
  Image img;
  img.format = f;
  img.width = w;
  img.height = h;
  img.levels.push_back(std::move(bytes));
  return img;
}

}  // namespace

// Expected values follow each format's memory order. A8R8G8B8 stores B, G, R, A, so the first byte
// 0x10 is blue. X8R8G8B8 reads alpha as 1 whatever the fourth byte holds. V8U8 bytes are signed:
// 0x81 is -127 and 0x7F is 127, which reads as 1. The channels a format lacks read as 1. V16U16 is
// little-endian, so 0x4000 is 16384 and 0xC000 is -16384.
TEST(DdsTest, EveryUncompressedFormatRoundTripsWithItsTexelMeaning) {
  struct Case {
    Format format;
    std::vector<uint8_t> texel;  // one texel in memory order
    Texel expect;
  };
  const Case cases[] = {
      {Format::A8R8G8B8, {0x10, 0x20, 0x30, 0x80}, {0x30 / 255.f, 0x20 / 255.f, 0x10 / 255.f, 0x80 / 255.f}},
      {Format::X8R8G8B8, {0x10, 0x20, 0x30, 0x00}, {0x30 / 255.f, 0x20 / 255.f, 0x10 / 255.f, 1}},
      {Format::A8, {0x40}, {0, 0, 0, 0x40 / 255.f}},
      {Format::L8, {0x40}, {0x40 / 255.f, 0x40 / 255.f, 0x40 / 255.f, 1}},
      {Format::V8U8, {0x81, 0x7F}, {-127 / 127.f, 1, 1, 1}},
      {Format::V16U16, {0x00, 0x40, 0x00, 0xC0}, {16384 / 32767.f, -16384 / 32767.f, 1, 1}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(int(c.format));
    std::vector<uint8_t> bytes;
    // The texel is repeated for all six texels of the 3 x 2 image.
    for (int i = 0; i < 3 * 2; ++i) bytes.insert(bytes.end(), c.texel.begin(), c.texel.end());
    std::vector<uint8_t> file = EncodeDds(Make(c.format, 3, 2, bytes));
    Image img;
    ASSERT_TRUE(DecodeImage(file.data(), file.size(), &img));
    EXPECT_EQ(img.format, c.format);
    EXPECT_EQ(img.width, 3u);
    EXPECT_EQ(img.height, 2u);
    ASSERT_EQ(img.levels.size(), 1u);
    // Texel (2, 1) is the last of the level, at byte offset (1 * 3 + 2) times the texel size, so a
    // stride error would show here.
    Texel t = ReadTexel(img, 2, 1);
    EXPECT_NEAR(t.r, c.expect.r, 1e-4f);
    EXPECT_NEAR(t.g, c.expect.g, 1e-4f);
    EXPECT_NEAR(t.b, c.expect.b, 1e-4f);
    EXPECT_NEAR(t.a, c.expect.a, 1e-4f);
  }
}

// The file begins with the 4-byte magic, so header fields sit at 4 plus their header offset. In
// the DDS pixel format, 76 holds the flags and 80 holds the FourCC.
TEST(DdsTest, FourCCDirect3DFormatCodesAreAccepted) {
  // D3DX writes some formats as a numeric format code in the FourCC field: V8U8 is 60.
  std::vector<uint8_t> file = EncodeDds(Make(Format::V8U8, 1, 1, {5, 250}));
  // 0x4 is the DDS flag that says the FourCC field is used.
  uint32_t fourccFlag = 0x4, code = 60;
  std::memcpy(&file[4 + 76], &fourccFlag, 4);
  std::memcpy(&file[4 + 80], &code, 4);
  Image img;
  ASSERT_TRUE(DecodeImage(file.data(), file.size(), &img));
  EXPECT_EQ(img.format, Format::V8U8);
  // The second byte, 250, read as a signed byte is -6, and it lands in the green (V) channel.
  EXPECT_NEAR(ReadTexel(img, 0, 0).g, -6 / 127.f, 1e-6f);
}

// A colour block holds two little-endian RGB565 endpoints and then 2-bit indices, lowest bits
// first. 0xE4 is binary 11 10 01 00, so texels 0 to 3 of row 0 take indices 0, 1, 2 and 3.
TEST(DdsTest, DxtBlocksDecodeToTheirPaletteAndAlpha) {
  // Colour endpoints: pure red (0xF800) and pure blue (0x001F); indices 0,1,2,3 on row 0.
  const uint8_t colour[8] = {0x00, 0xF8, 0x1F, 0x00, 0xE4, 0, 0, 0};
  // DXT1: c0 > c1, so four opaque colours: red, blue, 2/3 red + 1/3 blue, 1/3 red + 2/3 blue.
  std::vector<uint8_t> dxt1(colour, colour + 8);
  // DXT3: explicit 4-bit alpha, texel 0 = 0xF, texel 1 = 0x0, texel 2 = 0x8.
  std::vector<uint8_t> dxt3 = {0x0F, 0x08, 0, 0, 0, 0, 0, 0};
  // DXT3 puts 8 bytes of 4-bit alpha before the colour block, low nibble first. A 4-bit value is
  // scaled by 17, so 8 becomes 136.
  dxt3.insert(dxt3.end(), colour, colour + 8);
  // DXT5: alpha endpoints 255 and 0 (eight-value mode); texel 0 index 0, texel 1 index 1,
  // texel 2 index 2 (6/7 of 255 + 1/7 of 0).
  std::vector<uint8_t> dxt5 = {255, 0, 0x08 | (2 << 6) >> 0, 0, 0, 0, 0, 0};
  // The 3-bit alpha indices start at byte 2. Texel 0 takes bits 0 to 2 (value 0) and texel 1 takes
  // bits 3 to 5 (value 1). Texel 2's value 2 is binary 010, whose low two bits land in bits 6 and
  // 7. With a0 = 255 above a1 = 0, index 2 gives (6 * 255 + 3) / 7 = 219.
  dxt5[2] = uint8_t(0 | (1 << 3) | (2 << 6));
  dxt5.insert(dxt5.end(), colour, colour + 8);

  struct Case {
    Format f;
    std::vector<uint8_t> block;
    float alpha[3];
  } cases[] = {{Format::DXT1, dxt1, {1, 1, 1}},
               {Format::DXT3, dxt3, {1, 0, 8 * 17 / 255.f}},
               {Format::DXT5, dxt5, {1, 0, float((6 * 255 + 3) / 7) / 255.f}}};
  for (const Case& c : cases) {
    SCOPED_TRACE(int(c.f));
    // 4 x 4 texels are exactly one block.
    std::vector<uint8_t> file = EncodeDds(Make(c.f, 4, 4, c.block));
    Image img;
    ASSERT_TRUE(DecodeImage(file.data(), file.size(), &img));
    ASSERT_EQ(img.format, c.f);
    // Decompress expands the blocks to A8R8G8B8, so the same ReadTexel checks serve all three
    // formats.
    Image argb = Decompress(img);
    EXPECT_EQ(argb.format, Format::A8R8G8B8);
    Texel t0 = ReadTexel(argb, 0, 0), t1 = ReadTexel(argb, 1, 0), t2 = ReadTexel(argb, 2, 0);
    EXPECT_NEAR(t0.r, 1, 1e-6f);
    EXPECT_NEAR(t0.b, 0, 1e-6f);
    EXPECT_NEAR(t1.b, 1, 1e-6f);
    // Index 2 is (2 * red + blue) / 3, giving red 170 and blue 85. The tolerance allows for the
    // rounding of RGB565.
    EXPECT_NEAR(t2.r, 170 / 255.f, 1.5f / 255);
    EXPECT_NEAR(t2.b, 85 / 255.f, 1.5f / 255);
    EXPECT_NEAR(t0.a, c.alpha[0], 1e-6f);
    EXPECT_NEAR(t1.a, c.alpha[1], 1e-6f);
    EXPECT_NEAR(t2.a, c.alpha[2], 1e-6f);
  }
  // DXT1 with c0 <= c1: the fourth colour is transparent black.
  const uint8_t threeColour[8] = {0x1F, 0x00, 0x00, 0xF8, 0xC0, 0, 0, 0};
  std::vector<uint8_t> file = EncodeDds(Make(Format::DXT1, 4, 4, {threeColour, threeColour + 8}));
  Image img;
  ASSERT_TRUE(DecodeImage(file.data(), file.size(), &img));
  // ReadTexel is given the DXT1 image itself here, not the result of Decompress.
  Texel t3 = ReadTexel(img, 3, 0);
  EXPECT_EQ(t3.a, 0);
  EXPECT_EQ(t3.r, 0);
}

// A 4 x 2 L8 image has levels of 8, 2 and 1 bytes. The distinct fill values 10, 20 and 30 show the
// levels come back in order.
TEST(DdsTest, MipLevelsAreReadInOrder) {
  Image img = Make(Format::L8, 4, 2, std::vector<uint8_t>(8, 10));
  img.levels.push_back({20, 20});
  img.levels.push_back({30});
  std::vector<uint8_t> file = EncodeDds(img);
  Image back;
  ASSERT_TRUE(DecodeImage(file.data(), file.size(), &back));
  ASSERT_EQ(back.levels.size(), 3u);
  EXPECT_EQ(back.levels[1], (std::vector<uint8_t>{20, 20}));
  EXPECT_EQ(back.levels[2], (std::vector<uint8_t>{30}));
}

// An 8 x 8 A8R8G8B8 image has 256 texel bytes. The header offsets are: 4 + 4 for the flags, 4 + 8
// for the height, 4 + 12 for the width and 4 + 24 for the mip count.
TEST(DdsTest, DamagedFilesGiveNoImage) {
  std::vector<uint8_t> good = EncodeDds(Make(Format::A8R8G8B8, 8, 8, std::vector<uint8_t>(256, 1)));
  auto patched = [&](size_t at, uint32_t v) {
    std::vector<uint8_t> f = good;
    std::memcpy(&f[at], &v, 4);
    return f;
  };
  // 0x20000 is the DDS mip-count flag, added to the usual header flags. The count is then set to
  // 64, while an 8 x 8 chain holds only four levels (8, 4, 2, 1).
  std::vector<uint8_t> tooManyMips = patched(4 + 4, 0x20000 | 0x1007);
  std::memcpy(&tooManyMips[4 + 24], "\x40\0\0\0", 4);
  std::vector<std::vector<uint8_t>> bad = {
      std::vector<uint8_t>(good.begin(), good.end() - 1),     // truncated texels
      std::vector<uint8_t>(good.begin(), good.begin() + 60),  // truncated header
      patched(4 + 8, 0x7FFFFFFF),                             // absurd height
      patched(4 + 12, 0),                                     // zero width
      patched(4 + 76, 0x4),                                   // FourCC flag with code 0
      tooManyMips,                                            // 64 levels of an 8x8 image
  };
  // Each damaged file must fail and also leave img empty, so no partial result escapes.
  for (size_t i = 0; i < bad.size(); ++i) {
    SCOPED_TRACE(i);
    Image img;
    EXPECT_FALSE(DecodeImage(bad[i].data(), bad[i].size(), &img));
    EXPECT_TRUE(img.empty());
  }
}

// Texel (2, 1) was written as R 200, G 200, B 7, A 52. A 3-channel PNG has no alpha, so it must
// come back as X8R8G8B8 with alpha reading 1.
TEST(ImageTest, StbPicturesBecomeArgbWithAlphaOnlyWhenTheFileHasIt) {
  std::vector<uint8_t> png = test::EncodePng(3, 2, 4, [](int x, int y) {
    return std::array<uint8_t, 4>{uint8_t(x * 100), uint8_t(y * 200), 7, uint8_t(50 + x)};
  });
  Image img;
  ASSERT_TRUE(DecodeImage(png.data(), png.size(), &img));
  EXPECT_EQ(img.format, Format::A8R8G8B8);
  Texel t = ReadTexel(img, 2, 1);
  EXPECT_NEAR(t.r, 200 / 255.f, 1e-6f);
  EXPECT_NEAR(t.g, 200 / 255.f, 1e-6f);
  EXPECT_NEAR(t.b, 7 / 255.f, 1e-6f);
  EXPECT_NEAR(t.a, 52 / 255.f, 1e-6f);

  std::vector<uint8_t> rgb = test::EncodePng(2, 2, 3, [](int, int) {
    return std::array<uint8_t, 4>{1, 2, 3, 0};
  });
  ASSERT_TRUE(DecodeImage(rgb.data(), rgb.size(), &img));
  EXPECT_EQ(img.format, Format::X8R8G8B8);
  EXPECT_EQ(ReadTexel(img, 1, 1).a, 1.0f);

  std::vector<uint8_t> jpg = test::EncodeJpeg(800, 600);
  ASSERT_TRUE(DecodeImage(jpg.data(), jpg.size(), &img));
  // 800 x 600 checks that a JPEG keeps its own size and is not rounded up to powers of two.
  EXPECT_EQ(img.width, 800u);
  EXPECT_EQ(img.height, 600u);

  // The garbage inputs are a PNG signature cut short, a JPEG that stops after its first marker,
  // and half of a valid PNG.
  for (auto garbage : {std::vector<uint8_t>{0x89, 'P', 'N', 'G', 1, 2, 3},
                       std::vector<uint8_t>{0xFF, 0xD8, 0xFF, 0xE0, 0, 0},
                       std::vector<uint8_t>(png.begin(), png.begin() + png.size() / 2)}) {
    EXPECT_FALSE(DecodeImage(garbage.data(), garbage.size(), &img));
    EXPECT_TRUE(img.empty());
  }
  EXPECT_FALSE(DecodeImage(nullptr, 0, &img));
}

// The result is the smallest power of two not below the input, so 1 stays 1 and 1025 becomes 2048.
TEST(ImageTest, PowerOfTwoRounding) {
  const std::pair<uint32_t, uint32_t> cases[] = {{1, 1}, {2, 2}, {3, 4}, {600, 1024},
                                                 {800, 1024}, {1024, 1024}, {1025, 2048}};
  for (auto [in, out] : cases) EXPECT_EQ(NextPowerOfTwo(in), out) << in;
}

TEST(ImageTest, FiltersScaleAsD3DXDoes) {
  // A 4x1 ramp of L8 values 0, 100, 200, 250.
  Image ramp = Make(Format::L8, 4, 1, {0, 100, 200, 250});
  // Converts channel r back to 0..255 with rounding, so results compare as whole numbers.
  auto row = [](const Image& img) {
    std::vector<int> v;
    for (uint32_t x = 0; x < img.width; ++x) v.push_back(int(std::lround(ReadTexel(img, x, 0).r * 255)));
    return v;
  };
  // Point: nearest source texel of each destination centre.
  EXPECT_EQ(row(Resample(ramp, 2, 1, Filter::Point)), (std::vector<int>{0, 200}));
  EXPECT_EQ(row(Resample(ramp, 8, 1, Filter::Point)),
            (std::vector<int>{0, 0, 100, 100, 200, 200, 250, 250}));
  // Triangle when halving: tent of radius 2 centred between texel pairs: weights 1/4, 3/4, 3/4,
  // 1/4 (normalised by 2) with the edge texel repeated.
  EXPECT_EQ(row(Resample(ramp, 2, 1, Filter::Triangle)),
            (std::vector<int>{int(std::lround((0 + 0 * 3 + 100 * 3 + 200) / 8.0)),
                                 int(std::lround((100 + 200 * 3 + 250 * 3 + 250) / 8.0))}));
  // None: the image is copied into the corner, the rest transparent black.
  Image none = Resample(Make(Format::A8R8G8B8, 1, 1, {1, 2, 3, 4}), 2, 2, Filter::None);
  // Only the first texel of the 2 x 2 result holds the source bytes.
  EXPECT_EQ(none.levels[0], (std::vector<uint8_t>{1, 2, 3, 4, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}));
  // Signed channels keep their sign through filtering.
  Image bump = Make(Format::V8U8, 2, 1, {uint8_t(-100), 0, uint8_t(-50), 0});
  Image half = Resample(bump, 1, 1, Filter::Triangle);
  EXPECT_NEAR(ReadTexel(half, 0, 0).r, -75 / 127.f, 1 / 127.f);
}

TEST(ImageTest, MipChainAveragesAndEndsAtOneTexel) {
  Image img = Make(Format::L8, 4, 2, {0, 40, 80, 120, 40, 80, 120, 160});
  // The chain goes from 4 x 2 to 2 x 1 to 1 x 1. Level 1 averages 2 x 2 boxes: (0 + 40 + 40 + 80)
  // / 4 = 40 and (80 + 120 + 120 + 160) / 4 = 120. Level 2 is (40 + 120) / 2 = 80.
  BuildMipChain(&img, 0);
  ASSERT_EQ(img.levels.size(), 3u);
  EXPECT_EQ(img.levels[1], (std::vector<uint8_t>{40, 120}));
  EXPECT_EQ(img.levels[2], (std::vector<uint8_t>{80}));
}

TEST(ImageTest, MutatedFilesNeverCrashTheDecoders) {
  // Deterministic byte flips over the headers and bodies of valid files: every outcome is
  // either a complete image or none.
  std::vector<std::vector<uint8_t>> seeds = {
      EncodeDds(Make(Format::DXT5, 8, 8, std::vector<uint8_t>(64, 0x5A))),
      EncodeDds(Make(Format::V8U8, 4, 4, std::vector<uint8_t>(32, 3))),
      test::EncodePng(5, 3, 4, [](int x, int y) { return std::array<uint8_t, 4>{uint8_t(x), uint8_t(y), 1, 2}; }),
      test::EncodeJpeg(16, 16),
  };
  uint32_t state = 12345;
  // A linear congruential step. The comma operator stores the new state, then returns it shifted
  // right by 8 to drop the weakest low bits.
  auto next = [&] { return state = state * 1103515245u + 12345u, state >> 8; };
  int decoded = 0;
  for (const auto& seed : seeds)
    for (int i = 0; i < 400; ++i) {
      std::vector<uint8_t> f = seed;
      for (int k = 0; k < 3; ++k) f[next() % f.size()] = uint8_t(next());
      // In about one case of four, the file is cut to a random length below its size, possibly
      // zero.
      if (next() % 4 == 0) f.resize(next() % f.size());
      Image img;
      if (DecodeImage(f.data(), f.size(), &img)) {
        ++decoded;
        ASSERT_FALSE(img.empty());
        EXPECT_LE(img.width, kMaxImageExtent);
        // A decoded image must carry exactly the byte count its format and size need, not fewer
        // bytes padded out later.
        EXPECT_EQ(img.levels[0].size(), LevelBytes(img.format, img.width, img.height));
      } else {
        EXPECT_TRUE(img.empty());
      }
    }
  // Proves that some mutations still decode, so the success branch is exercised.
  EXPECT_GT(decoded, 0);
}

TEST(ImageTest, NormalMapsFollowTheHeightSlope) {
  // Heights rise by 32 per column (red channel), flat along y: slope 32/255 per texel.
  Image ramp = Make(Format::X8R8G8B8, 5, 3, {});
  for (int y = 0; y < 3; ++y)
    for (int x = 0; x < 5; ++x) ramp.levels[0].insert(ramp.levels[0].end(), {0, 0, uint8_t(32 * x), 0xFF});
  // Heights rise by 32 per texel, so the slope is 32 / 255 times the amplitude. The expected
  // normal is (-slope, 0, 1) divided by its length.
  const float amplitude = 4.0f, slope = 32 / 255.0f * amplitude;
  const float len = std::sqrt(slope * slope + 1);
  Image bump = ComputeNormalMap(ramp, Format::V8U8, amplitude);
  ASSERT_EQ(bump.format, Format::V8U8);
  Texel mid = ReadTexel(bump, 2, 1);
  EXPECT_NEAR(mid.r, -slope / len, 1.0f / 127);
  EXPECT_NEAR(mid.g, 0, 1.0f / 127);
  // At the edge the clamped difference covers one texel instead of two: half the slope.
  Texel edge = ReadTexel(bump, 0, 1);
  EXPECT_NEAR(edge.r, -(slope / 2) / std::sqrt(slope * slope / 4 + 1), 1.0f / 127);
  Image rgb = ComputeNormalMap(ramp, Format::A8R8G8B8, amplitude);
  Texel n = ReadTexel(rgb, 2, 1);
  // The unsigned format maps each component from -1..1 to 0..1 as (n + 1) / 2, and blue carries z.
  EXPECT_NEAR(n.r, (-slope / len + 1) / 2, 1.0f / 255);
  EXPECT_NEAR(n.b, (1 / len + 1) / 2, 1.0f / 255);
  // L8 has no room for a normal, so the result is an empty image.
  EXPECT_TRUE(ComputeNormalMap(ramp, Format::L8, 1).empty());
}

namespace {

// A PNG made by hand, so every colour type, depth and interlacing can be tried.
struct PngSpec {
  // Written big-endian into IHDR.
  uint32_t width, height;
  // PNG codes: colour type 0 grey, 2 RGB, 3 palette, 4 grey with alpha; interlace 0 none, 1 Adam7.
  uint8_t depth, colourType, interlace;
  std::vector<uint8_t> scanlines;  // filter byte 0 and the packed row, pass by pass
  // Raw PLTE and tRNS chunk bodies; each chunk is left out when its body is empty.
  std::vector<uint8_t> palette, transparency;
};

std::vector<uint8_t> Png(const PngSpec& s) {
  std::vector<uint8_t> out = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
  // Each chunk is a big-endian length, the type, the data and a CRC-32 taken over type plus data.
  auto chunk = [&](const char* type, std::vector<uint8_t> data) {
    const uint32_t n = uint32_t(data.size());
    out.insert(out.end(), {uint8_t(n >> 24), uint8_t(n >> 16), uint8_t(n >> 8), uint8_t(n)});
    // The type is put in front of the data so the CRC covers both, as PNG requires.
    data.insert(data.begin(), type, type + 4);
    out.insert(out.end(), data.begin(), data.end());
    const uint32_t crc = uint32_t(crc32(0, data.data(), uInt(data.size())));
    out.insert(out.end(),
               {uint8_t(crc >> 24), uint8_t(crc >> 16), uint8_t(crc >> 8), uint8_t(crc)});
  };
  auto be32 = [](uint32_t v) {
    return std::vector<uint8_t>{uint8_t(v >> 24), uint8_t(v >> 16), uint8_t(v >> 8), uint8_t(v)};
  };
  std::vector<uint8_t> header = be32(s.width);
  for (uint8_t b : be32(s.height)) header.push_back(b);
  // The two zeros are compression method 0 and filter method 0.
  header.insert(header.end(), {s.depth, s.colourType, 0, 0, s.interlace});
  chunk("IHDR", header);
  if (!s.palette.empty()) chunk("PLTE", s.palette);
  if (!s.transparency.empty()) chunk("tRNS", s.transparency);
  // compressBound sizes the buffer for the worst case. compress writes the zlib stream IDAT needs
  // and sets size to the bytes used.
  std::vector<uint8_t> packed(compressBound(uLong(s.scanlines.size())));
  uLongf size = uLongf(packed.size());
  compress(packed.data(), &size, s.scanlines.data(), uLong(s.scanlines.size()));
  packed.resize(size);
  chunk("IDAT", packed);
  chunk("IEND", {});
  return out;
}

std::vector<uint8_t> TurboJpeg(const std::vector<uint8_t>& pixels, int w, int h, int format,
                               int subsampling) {
  tjhandle tj = tjInitCompress();
  unsigned char* jpeg = nullptr;
  unsigned long size = 0;
  std::vector<uint8_t> out;
  // A pitch of 0 means rows of w texels packed tightly; 95 is the quality. On failure out stays
  // empty.
  if (tjCompress2(tj, pixels.data(), w, 0, h, format, &jpeg, &size, subsampling, 95, 0) == 0)
    out.assign(jpeg, jpeg + size);
  tjFree(jpeg);
  tjDestroy(tj);
  return out;
}

}  // namespace

// Worked cases: 1-bit grey byte 0x40 is 0 1 0, so texel 1 is white. 16-bit colour samples 0x1234,
// 0xABCD and 0x00FF keep 0x12, 0xAB and 0x00, stored as B 0x00, G 0xAB, R 0x12. The palette entry
// 1 is (10, 20, 30), so it is stored as 30, 20, 10, and its tRNS value 99 becomes alpha.
// Interlaced passes each carry their own filter byte.
TEST(ImageTest, PngFormsComeOutAsArgbWithAlphaOnlyWhereTheFileHasIt) {
  struct Case {
    const char* name;
    PngSpec png;
    uint32_t x, y;
    // In the colour key case, tRNS gives the 16-bit key (1, 2, 3). Texel 0 matches it and gets
    // alpha 0, while the file is still A8R8G8B8 because it has the chunk.
    std::array<uint8_t, 4> texel;  // B, G, R, A in memory
    Format format;
  } cases[] = {
      {"grey", {2, 1, 8, 0, 0, {0, 10, 77}, {}, {}}, 1, 0, {77, 77, 77, 255}, Format::X8R8G8B8},
      {"grey with alpha",
       {1, 1, 8, 4, 0, {0, 77, 128}, {}, {}},
       0,
       0,
       {77, 77, 77, 128},
       Format::A8R8G8B8},
      {"1-bit grey",
       {3, 1, 1, 0, 0, {0, 0x40}, {}, {}},
       1,
       0,
       {255, 255, 255, 255},
       Format::X8R8G8B8},
      {"palette",
       {2, 1, 8, 3, 0, {0, 1, 0}, {0, 0, 0, 10, 20, 30}, {}},
       0,
       0,
       {30, 20, 10, 255},
       Format::X8R8G8B8},
      {"palette with transparency",
       {2, 1, 8, 3, 0, {0, 1, 0}, {0, 0, 0, 10, 20, 30}, {255, 99}},
       0,
       0,
       {30, 20, 10, 99},
       Format::A8R8G8B8},
      {"16-bit colour keeps the high bytes",
       {1, 1, 16, 2, 0, {0, 0x12, 0x34, 0xAB, 0xCD, 0x00, 0xFF}, {}, {}},
       0,
       0,
       {0x00, 0xAB, 0x12, 255},
       Format::X8R8G8B8},
      {"colour key",
       {2, 1, 8, 2, 0, {0, 1, 2, 3, 4, 5, 6}, {}, {0, 1, 0, 2, 0, 3}},
       0,
       0,
       {3, 2, 1, 0},
       Format::A8R8G8B8},
      // Adam7 passes of a 2 x 2 picture: (0, 0) in pass 1, (1, 0) in pass 6, row 1 in pass 7.
      {"interlaced",
       {2, 2, 8, 0, 1, {0, 10, 0, 20, 0, 30, 40}, {}, {}},
       1,
       1,
       {40, 40, 40, 255},
       Format::X8R8G8B8},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::vector<uint8_t> file = Png(c.png);
    Image img;
    ASSERT_TRUE(DecodeImage(file.data(), file.size(), &img));
    EXPECT_EQ(img.format, c.format);
    // Every depth and colour type expands to 4 bytes per texel.
    ASSERT_EQ(img.levels[0].size(), size_t(c.png.width) * c.png.height * 4);
    // For example, texel (1, 1) of a 2-wide picture starts at byte (1 * 2 + 1) * 4 = 12.
    const uint8_t* t = &img.levels[0][(size_t(c.y) * c.png.width + c.x) * 4];
    EXPECT_EQ((std::array<uint8_t, 4>{t[0], t[1], t[2], t[3]}), c.texel);
  }
}

TEST(ImageTest, JpegsOfEveryColourSpaceAreOpaqueArgbAndDamagedOnesFail) {
  // Grey, and Adobe CMYK: red = (inverted C) x (inverted K) / 255 as stored.
  const std::vector<uint8_t> grey =
      TurboJpeg(std::vector<uint8_t>(64, 90), 8, 8, TJPF_GRAY, TJSAMP_GRAY);
  std::vector<uint8_t> cmykPixels;
  for (int i = 0; i < 64; ++i) cmykPixels.insert(cmykPixels.end(), {200, 100, 50, 128});
  const std::vector<uint8_t> cmyk = TurboJpeg(cmykPixels, 8, 8, TJPF_CMYK, TJSAMP_444);
  Image img;
  ASSERT_TRUE(DecodeImage(grey.data(), grey.size(), &img));
  EXPECT_EQ(img.format, Format::X8R8G8B8);
  EXPECT_NEAR(ReadTexel(img, 3, 3).g, 90 / 255.f, 2 / 255.f);
  EXPECT_EQ(ReadTexel(img, 3, 3).r, ReadTexel(img, 3, 3).b);
  ASSERT_TRUE(DecodeImage(cmyk.data(), cmyk.size(), &img));
  EXPECT_EQ(img.format, Format::X8R8G8B8);
  Texel t = ReadTexel(img, 5, 2);
  // 200 * 128 / 255 is about 100, so red is near 100/255. The 3/255 tolerance allows for JPEG
  // loss.
  EXPECT_NEAR(t.r, 200 * 128 / 255.f / 255, 3 / 255.f);
  EXPECT_NEAR(t.g, 100 * 128 / 255.f / 255, 3 / 255.f);
  EXPECT_NEAR(t.b, 50 * 128 / 255.f / 255, 3 / 255.f);
  EXPECT_EQ(t.a, 1.0f);
  // A stream that ends early is damaged, not a picture with a grey bottom.
  const std::vector<uint8_t> jpg = test::EncodeJpeg(64, 64);
  // Keeping two thirds of the stream cuts into the entropy-coded data.
  const std::vector<uint8_t> cut(jpg.begin(), jpg.begin() + jpg.size() * 2 / 3);
  EXPECT_FALSE(DecodeImage(cut.data(), cut.size(), &img));
}

TEST(ImageTest, HeadersBeyondTheBudgetOrTheFileAreRefused) {
  // The cases show two limits. 8193 x 1 fails though its area is tiny, so each side is limited;
  // 8192 x 4097 fails with both sides at most 8192, so the area is limited too. A zero side fails.
  const std::tuple<uint64_t, uint64_t, bool> budget[] = {
      {8192, 4096, true}, {4096, 8192, true}, {1, 8192, true}, {8192, 4097, false},
      {8193, 1, false},   {0, 5, false},      {5, 0, false}};
  for (auto [w, h, ok] : budget) EXPECT_EQ(WithinImageBudget(w, h), ok) << w << " x " << h;

  // A complete 1-bit picture of 8192 x 4097 texels packs into a few kilobytes: the budget, not
  // its bytes, refuses it, while the same picture two rows high decodes.
  Image img;
  auto blackPng = [](uint32_t rows) {
    // At depth 1 a row of 8192 texels is 1024 bytes plus its filter byte, giving 1025 per row;
    // zeros compress to very little.
    return Png({8192, rows, 1, 0, 0, std::vector<uint8_t>(size_t(rows) * 1025, 0), {}, {}});
  };
  const std::vector<uint8_t> small = blackPng(2), big = blackPng(4097);
  ASSERT_TRUE(DecodeImage(small.data(), small.size(), &img));
  EXPECT_LT(big.size(), 10000u);
  EXPECT_FALSE(DecodeImage(big.data(), big.size(), &img));

  // Headers of small files made to claim 8192 x 4097 texels.
  auto be16 = [](std::vector<uint8_t>& f, size_t at, uint16_t v) {
    f[at] = uint8_t(v >> 8);
    f[at + 1] = uint8_t(v);
  };
  auto le = [](std::vector<uint8_t>& f, size_t at, uint32_t v, int bytes) {
    for (int i = 0; i < bytes; ++i) f[at + size_t(i)] = uint8_t(v >> (8 * i));
  };
  std::vector<uint8_t> png = Png({1, 1, 8, 0, 0, {0, 5}, {}, {}});
  be16(png, 18, 8192);  // IHDR width and height, big-endian 32-bit
  be16(png, 22, 4097);
  std::vector<uint8_t> jpg = test::EncodeJpeg(16, 16);
  // After SOF0 come the 2-byte length and the precision byte, then height at i + 5 and width at i
  // + 7. The bound keeps i + 8 inside the file.
  for (size_t i = 0; i + 8 < jpg.size(); ++i)
    if (jpg[i] == 0xFF && jpg[i + 1] == 0xC0) {  // SOF0: height, then width
      be16(jpg, i + 5, 4097);
      be16(jpg, i + 7, 8192);
      break;
    }
  std::vector<uint8_t> dds = EncodeDds(Make(Format::L8, 2, 2, {1, 2, 3, 4}));
  le(dds, 4 + 8, 4097, 4);
  le(dds, 4 + 12, 8192, 4);
  // A bitmap of 2 x 2 texels: width and height are at bytes 18 and 22.
  std::vector<uint8_t> bmp = {'B', 'M', 70, 0, 0, 0, 0, 0, 0, 0,  54, 0, 0, 0, 40, 0,  0, 0, 2,
                              0,   0,   0,  2, 0, 0, 0, 1, 0, 24, 0,  0, 0, 0, 0,  16, 0, 0, 0};
  bmp.resize(54, 0);
  bmp.resize(70, 0x7F);
  // Decoding succeeds before patching, so the later failures come from the changed header alone.
  ASSERT_TRUE(DecodeImage(bmp.data(), bmp.size(), &img));
  le(bmp, 18, 8192, 4);
  le(bmp, 22, 4097, 4);
  // Within the budget but beyond the bytes: stb_image would read the missing texels as zeros.
  std::vector<uint8_t> tga = {0, 0, 2, 0, 0, 0, 0, 0, 0, 0, 0, 0, 2, 0, 2, 0, 24, 0};
  tga.resize(tga.size() + 12, 0x40);
  ASSERT_TRUE(DecodeImage(tga.data(), tga.size(), &img));
  le(tga, 12, 64, 2);
  le(tga, 14, 64, 2);
  // Copied after the 8192 x 4097 patch, then set back to 64 x 64: within the budget, but the file
  // holds only 16 texel bytes.
  std::vector<uint8_t> shortBmp = bmp;
  le(shortBmp, 18, 64, 4);
  le(shortBmp, 22, 64, 4);
  const std::vector<std::pair<const char*, std::vector<uint8_t>>> files = {
      {"PNG", png},
      {"JPEG", jpg},
      {"DDS", dds},
      {"BMP", bmp},
      {"TGA short of its texels", tga},
      {"BMP short of its texels", shortBmp}};
  // Each file must be refused with img left empty, including after the earlier successful decodes
  // into the same img.
  for (const auto& [name, file] : files) {
    EXPECT_FALSE(DecodeImage(file.data(), file.size(), &img)) << name;
    EXPECT_TRUE(img.empty()) << name;
  }
}
