// The resource module's pictures and meshes have the shapes the lights and the clock rely on.
#include <gtest/gtest.h>

#include <algorithm>
#include <set>

#include "gfx_test_util.h"
#include "platform/image/image.h"
#include "platform/mesh/x_mesh.h"

using namespace gfx;

namespace {

Image ModulePicture(const std::string& file) {
  const std::vector<uint8_t> bytes =
      test::ReadSourceFile("assets/modules/common_res.dll/DDS/" + file);
  Image image;
  EXPECT_TRUE(DecodeImage(bytes.data(), bytes.size(), &image)) << file;
  return image;
}

}  // namespace

// The falling code cuts the strip into height / width + 2 slices; every slice must hold a glyph
// of its own and no ink may reach the slice edges, where filtering would mix neighbours.
TEST(ModuleItems, GlyphStripSlicesHoldOneDistinctGlyphEach) {
  const Image strip = ModulePicture("40.png");
  ASSERT_FALSE(strip.empty());
  const uint32_t count = strip.height / strip.width + 2;
  ASSERT_EQ(strip.height % count, 0u);
  const uint32_t slice = strip.height / count;
  std::set<std::vector<uint8_t>> shapes;
  for (uint32_t k = 0; k < count; ++k) {
    SCOPED_TRACE(k);
    std::vector<uint8_t> shape;
    float edge = 0, ink = 0;
    for (uint32_t y = k * slice; y < (k + 1) * slice; ++y)
      for (uint32_t x = 0; x < strip.width; ++x) {
        const float a = ReadTexel(strip, x, y).a;
        shape.push_back(uint8_t(a * 255));
        ink = std::max(ink, a);
        if (y == k * slice || y + 1 == (k + 1) * slice) edge = std::max(edge, a);
      }
    EXPECT_GT(ink, 0.9f);
    EXPECT_LT(edge, 0.05f);
    shapes.insert(shape);
  }
  EXPECT_EQ(shapes.size(), count);
}

// The heat haze reads signed offsets in both directions from the distortion map.
TEST(ModuleItems, HeatHazeMapIsASignedOffsetField) {
  const Image map = ModulePicture("62.dds");
  ASSERT_EQ(map.format, Format::V8U8);
  float low[2] = {1, 1}, high[2] = {-1, -1}, sum[2] = {0, 0};
  for (uint32_t y = 0; y < map.height; ++y)
    for (uint32_t x = 0; x < map.width; ++x) {
      const Texel t = ReadTexel(map, x, y);
      const float v[2] = {t.r, t.g};
      for (int c = 0; c < 2; ++c) {
        low[c] = std::min(low[c], v[c]);
        high[c] = std::max(high[c], v[c]);
        sum[c] += v[c];
      }
    }
  for (int c = 0; c < 2; ++c) {
    EXPECT_LT(low[c], -0.5f);
    EXPECT_GT(high[c], 0.5f);
    EXPECT_NEAR(sum[c] / float(map.width * map.height), 0, 0.1f);
  }
}

// Face and hands share the clock mesh: a 100-unit square in the x-z plane whose picture stands
// upright when z points up the screen (v = 0 at z = +50).
TEST(ModuleItems, ClockMeshIsOneUprightSquareOfTheFaceSize) {
  const std::vector<uint8_t> bytes = test::ReadSourceFile("assets/modules/common_res.dll/DDS/70.x");
  MeshData mesh;
  ASSERT_TRUE(LoadXMesh(bytes.data(), bytes.size(), &mesh));
  EXPECT_EQ(mesh.FaceCount(), 2u);
  for (const MeshVertex& v : mesh.vertices) {
    EXPECT_EQ(std::abs(v.position[0]), 50.0f);
    EXPECT_EQ(v.position[1], 0.0f);
    EXPECT_EQ(std::abs(v.position[2]), 50.0f);
    EXPECT_FLOAT_EQ(v.uv[0], (v.position[0] + 50) / 100);
    EXPECT_FLOAT_EQ(v.uv[1], (50 - v.position[2]) / 100);
  }
}
