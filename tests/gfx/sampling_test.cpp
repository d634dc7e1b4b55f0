// Texture addressing, coordinate-set selection, locked texture levels and the lit water vertex.
#include <cstring>

#include "gfx_test_util.h"
#include "platform/gfx/d3dx_texture.h"
#include "platform/image/dds.h"
#include "platform/math/d3dx_math.h"

using namespace gfx;
using DeviceTest = test::Device2DTest;
using test::Near;
using test::Pack;
using test::PixelAt;
using test::Rgba;
using test::Unpack;

namespace {

Color Column(int x, int) { return Pack(x * 60, 0, 0, 255); }  // 4 texels wide: 0, 60, 120, 180

void PointSampleTexture(Device& d) {
  d.SetTextureStageState(0, StageState::ColorOp, uint32_t(TextureOp::SelectArg1));
  d.SetTextureStageState(0, StageState::ColorArg1, ta::kTexture);
  d.SetSamplerState(0, SamplerState::MinFilter, uint32_t(TexFilter::Point));
  d.SetSamplerState(0, SamplerState::MagFilter, uint32_t(TexFilter::Point));
}

}  // namespace

TEST_F(DeviceTest, AddressModesBeyondTheTexture) {
  d().SetTexture(0, test::MakeTexture(d(), 4, 1, Column));
  PointSampleTexture(d());
  // u = 1.125 is texel 0 again when wrapping, texel 3 mirrored or clamped; u = 1.875 is texel 3
  // wrapped, texel 0 mirrored and texel 3 clamped.
  struct Case {
    TexAddress mode;
    int red[2];
  } cases[] = {{TexAddress::Wrap, {0, 180}},
               {TexAddress::Mirror, {180, 0}},
               {TexAddress::Clamp, {180, 180}}};
  for (const Case& c : cases) {
    d().SetSamplerState(0, SamplerState::AddressU, uint32_t(c.mode));
    // A four-pixel quad over u 1..2: pixel 0 samples u = 1.125 and pixel 3 u = 1.875.
    test::DrawRect(d(), -0.5f, -0.5f, 3.5f, 0.5f, 0xFFFFFFFF, 1.0f, 0, 2.0f, 1);
    Image img = d().ReadBackBuffer();
    EXPECT_EQ(PixelAt(img, 0, 0).r, c.red[0]) << int(c.mode);
    EXPECT_EQ(PixelAt(img, 3, 0).r, c.red[1]) << int(c.mode);
  }
}

TEST_F(DeviceTest, StagesReadTheCoordinateSetTheyAreGiven) {
  // Two coordinate sets (28-byte vertices): set 0 reads texel 0, set 1 texel 3.
  struct V {
    float x, y, z, rhw, u0, v0, u1, v1;
  };
  const float a = 0.125f, b = 0.875f;
  V q[4] = {{0, 8, 0, 1, a, 0.5f, b, 0.5f},
            {0, 0, 0, 1, a, 0.5f, b, 0.5f},
            {8, 8, 0, 1, a, 0.5f, b, 0.5f},
            {8, 0, 0, 1, a, 0.5f, b, 0.5f}};
  static_assert(sizeof(V) == 32);
  d().SetTexture(0, test::MakeTexture(d(), 4, 1, Column));
  PointSampleTexture(d());
  d().SetFVF(fvf::kXYZRHW | fvf::kTex2);
  for (uint32_t set : {0u, 1u}) {
    d().SetTextureStageState(0, StageState::TexCoordIndex, set);
    d().DrawPrimitiveUP(PrimitiveType::TriangleStrip, 2, q, sizeof(V));
    EXPECT_EQ(PixelAt(d().ReadBackBuffer(), 3, 3).r, set == 0 ? 0 : 180);
  }
}

TEST_F(DeviceTest, LockedTextureLevelsReachTheDevice) {
  TexturePtr t = d().CreateTexture(4, 4, 0, usage::kDynamic, Format::A8R8G8B8, Pool::Default);
  ASSERT_NE(t, nullptr);
  EXPECT_EQ(t->LevelCount(), 3u);
  LockedRect r;
  ASSERT_TRUE(t->LockRect(0, &r));
  EXPECT_EQ(r.pitch, 16u);
  LockedRect again;
  EXPECT_FALSE(t->LockRect(0, &again));  // one lock at a time
  for (int y = 0; y < 4; ++y)
    for (int x = 0; x < 4; ++x) {
      Color c = Pack(10 * x, 20 * y, 77, 255);
      std::memcpy(r.bits + y * r.pitch + x * 4, &c, 4);
    }
  t->UnlockRect(0);
  d().SetTexture(0, t);
  PointSampleTexture(d());
  test::DrawRect(d(), -0.5f, -0.5f, 3.5f, 3.5f, 0xFFFFFFFF);
  EXPECT_TRUE(Near(PixelAt(d().ReadBackBuffer(), 3, 2), {30, 40, 77, 255}, 0, true));
  // Render targets are not lockable.
  TexturePtr rt = d().CreateTexture(4, 4, 1, usage::kRenderTarget, Format::A8R8G8B8, Pool::Default);
  EXPECT_FALSE(rt->LockRect(0, &r));
  EXPECT_EQ(r.bits, nullptr);
}

TEST_F(DeviceTest, WaterVertexColourStandsInForTheDiffuseMaterial) {
  // 36-byte vertices: position, normal, colour, one coordinate set. Lighting on with a black
  // diffuse material: the vertex colour's alpha becomes the lit alpha, its colour the diffuse
  // material (here 0, so only ambient is left).
  struct V {
    float p[3], n[3];
    Color c;
    float u, v;
  };
  static_assert(sizeof(V) == 36);
  VertexBufferPtr vb = d().CreateVertexBuffer(sizeof(V), usage::kDynamic, 0, Pool::Default);
  void* p = nullptr;
  ASSERT_TRUE(vb->Lock(0, 0, &p));
  V v{{10, 12, 5}, {0, 0, -1}, 0x60000000, 0, 0};
  std::memcpy(p, &v, sizeof v);
  vb->Unlock();
  d().SetTransform(TransformType::Projection,
                   math::OrthoOffCenterLH(-0.5f, kW - 0.5f, kH - 0.5f, -0.5f, 0, 100));
  d().SetRenderState(RenderState::Lighting, 1);
  d().SetRenderState(RenderState::Ambient, 0xFF404040);
  Light light;
  light.diffuse = {1, 1, 1, 1};
  d().SetLight(0, light);
  d().LightEnable(0, true);
  Material m;
  m.diffuse = {0, 0, 0, 1};
  m.ambient = {0.5f, 0.5f, 0.5f, 1};
  d().SetMaterial(m);
  d().SetTextureStageState(0, StageState::ColorOp, uint32_t(TextureOp::SelectArg2));
  d().SetTextureStageState(0, StageState::AlphaOp, uint32_t(TextureOp::SelectArg2));
  d().SetTextureStageState(0, StageState::AlphaArg2, ta::kDiffuse);
  d().SetRenderState(RenderState::ColorWriteEnable, 0xF);
  d().SetFVF(fvf::kXYZ | fvf::kNormal | fvf::kDiffuse | fvf::kTex1);
  d().SetStreamSource(0, vb, 0, sizeof(V));
  ASSERT_EQ(d().DrawPrimitive(PrimitiveType::PointList, 0, 1), Result::Ok);
  EXPECT_TRUE(Near(PixelAt(d().ReadBackBuffer(), 10, 12), {0x20, 0x20, 0x20, 0x60}, 1, true));
}

TEST_F(DeviceTest, TransformedGeometryKeepsDirect3DsHalfPixelRelation) {
  // A picture quad 0..n x 0..8 through the pixel-space camera of the 2D lights: Direct3D puts
  // pixel centre i at x = i, which samples u = i / n, half way between texels i - 1 and i.
  const int n = 16;
  auto texel = [](int x, int) { return Pack(x * 16, 0, 0, 255); };
  d().SetTexture(0, test::MakeTexture(d(), n, 1, texel));
  d().SetTextureStageState(0, StageState::ColorOp, uint32_t(TextureOp::SelectArg1));
  d().SetSamplerState(0, SamplerState::MinFilter, uint32_t(TexFilter::Linear));
  d().SetSamplerState(0, SamplerState::MagFilter, uint32_t(TexFilter::Linear));
  d().SetSamplerState(0, SamplerState::AddressU, uint32_t(TexAddress::Clamp));
  d().SetTransform(TransformType::View, math::LookAtLH({0, 0, -1}, {0, 0, 0}, {0, 1, 0}));
  d().SetTransform(TransformType::Projection,
                   math::OrthoOffCenterLH(0, float(kW), float(kH), 0, -5000, 5000));
  struct V {
    float x, y, z, u, v;
  } q[4] = {{0, 8, 0, 0, 1}, {0, 0, 0, 0, 0}, {n, 8, 0, 1, 1}, {n, 0, 0, 1, 0}};
  d().SetFVF(fvf::kXYZ | fvf::kTex1);
  d().DrawPrimitiveUP(PrimitiveType::TriangleStrip, 2, q, sizeof(V));
  Image img = d().ReadBackBuffer();
  for (int i = 1; i < n; ++i) EXPECT_NEAR(PixelAt(img, uint32_t(i), 4).r, (i - 1) * 16 + 8, 1) << i;
  EXPECT_EQ(PixelAt(img, 0, 4).r, 0);
  EXPECT_EQ(PixelAt(img, n, 4).r, 0);  // outside the quad: the clear colour
}

TEST_F(DeviceTest, CompressedAndSignedTexturesSampleWhatTheFileHolds) {
  // DXT1 block: red / blue endpoints, texel row 0 indices 0, 1, 2, 3.
  const uint8_t block[8] = {0x00, 0xF8, 0x1F, 0x00, 0xE4, 0, 0, 0};
  Image dxt{Format::DXT1, 4, 4, {std::vector<uint8_t>(block, block + 8)}};
  std::vector<uint8_t> file = EncodeDds(dxt);
  ImageInfo info;
  TextureLoad oneLevel;
  oneLevel.mipLevels = 1;
  TexturePtr t = CreateTextureFromMemory(d(), file.data(), file.size(), oneLevel, &info);
  ASSERT_NE(t, nullptr);
  EXPECT_EQ(t->GetFormat(), Format::DXT1);  // lockable as blocks, sampled decoded
  EXPECT_EQ(info.format, Format::DXT1);
  d().SetTexture(0, t);
  d().SetTextureStageState(0, StageState::ColorOp, uint32_t(TextureOp::SelectArg1));
  d().SetSamplerState(0, SamplerState::MinFilter, uint32_t(TexFilter::Point));
  d().SetSamplerState(0, SamplerState::MagFilter, uint32_t(TexFilter::Point));
  test::DrawRect(d(), -0.5f, -0.5f, 3.5f, 3.5f, 0xFFFFFFFF);
  Image img = d().ReadBackBuffer();
  EXPECT_TRUE(Near(PixelAt(img, 0, 0), {255, 0, 0, 255}, 0, true));
  EXPECT_TRUE(Near(PixelAt(img, 1, 0), {0, 0, 255, 255}, 0, true));
  EXPECT_TRUE(Near(PixelAt(img, 2, 0), {170, 0, 85, 255}, 1, true));

  // Two signed 16-bit channels as a bump map: (0.5, 0) moves the next stage by half its width.
  Image v16{Format::V16U16, 1, 1, {{0x00, 0x40, 0x00, 0x00}}};
  TexturePtr bump = d().CreateTextureFromImage(v16);
  ASSERT_NE(bump, nullptr);
  d().SetTexture(0, bump);
  d().SetTexture(1, test::MakeTexture(d(), 4, 1, Column));
  d().SetTextureStageState(0, StageState::ColorOp, uint32_t(TextureOp::BumpEnvMap));
  d().SetTextureStageState(0, StageState::BumpEnvMat00, FloatBits(1.0f));
  d().SetTextureStageState(1, StageState::ColorOp, uint32_t(TextureOp::SelectArg1));
  d().SetTextureStageState(1, StageState::ColorArg1, ta::kTexture);
  d().SetTextureStageState(1, StageState::TexCoordIndex, 0);
  d().SetSamplerState(1, SamplerState::MinFilter, uint32_t(TexFilter::Point));
  d().SetSamplerState(1, SamplerState::MagFilter, uint32_t(TexFilter::Point));
  test::DrawRect(d(), -0.5f, -0.5f, 3.5f, 0.5f, 0xFFFFFFFF);
  img = d().ReadBackBuffer();
  EXPECT_EQ(PixelAt(img, 0, 0).r, 120);  // texel 0 + 2 = texel 2
  EXPECT_EQ(PixelAt(img, 3, 0).r, 60);   // texel 3 + 2 wraps to texel 1
}

TEST_F(DeviceTest, ProjectedTextureTransformsDivideByTheLastCountedComponent) {
  // (u, v) expands to (u, v, 1, 0); the matrix doubles the third component, and COUNT3 |
  // PROJECTED samples at (u / 2, v / 2).
  d().SetTexture(
      0, test::MakeTexture(d(), 4, 4, [](int x, int y) { return Pack(x * 60, y * 60, 0, 255); }));
  PointSampleTexture(d());
  math::Matrix m;
  m[2][2] = 2;
  d().SetTransform(TransformType::Texture0, m);
  d().SetTransform(TransformType::Projection,
                   math::OrthoOffCenterLH(-0.5f, kW - 0.5f, kH - 0.5f, -0.5f, 0, 1));
  struct V {
    float x, y, z, u, v;
  } p{9, 7, 0.5f, 0.75f, 0.625f};
  d().SetFVF(fvf::kXYZ | fvf::kTex1);
  const std::pair<uint32_t, Rgba> cases[] = {
      {ttff::kCount3 | ttff::kProjected, {60, 60, 0, 255}},  // (0.375, 0.3125): texel (1, 1)
      {ttff::kCount2, {180, 120, 0, 255}},                   // (0.75, 0.625): texel (3, 2)
      {ttff::kDisable, {180, 120, 0, 255}},
  };
  for (const auto& [flags, expect] : cases) {
    d().SetTextureStageState(0, StageState::TextureTransformFlags, flags);
    d().DrawPrimitiveUP(PrimitiveType::PointList, 1, &p, sizeof p);
    EXPECT_TRUE(Near(PixelAt(d().ReadBackBuffer(), 9, 7), expect, 0, true)) << flags;
  }
}
