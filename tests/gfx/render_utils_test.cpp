/*
 * Exercises the player's rendering helpers against a test device sized kW by kH: quad placement
 * and letterboxing, 1D value noise, a ping-pong pair of render targets, texture creation and
 * resampling, and the pixel-space camera. The pure tests call the helpers with hand-made picture
 * sizes only. The device tests rely on FitQuadToImage being run before ScaleQuadToBackBuffer or
 * SetupPlacementCamera, since those read the quad it fills. The pair test needs Begin before Flip
 * and End last, so the device's own target and depth surface come back.
 */
#include "player/render_utils.h"

#include <cmath>

#include "gfx_test_util.h"
#include "player/resource_cache.h"

using namespace gfx;

namespace {

using RenderUtilsTest = test::Device2DTest;

struct Rect {
  float x0, y0, x1, y1;
};
// Reads the quad's left and top from elements 5 and 6, its right from element 15 and its bottom
// from element 11.
Rect Corners(const PlacementQuad q) { return {q[5], q[6], q[15], q[11]}; }

// A picture with no texture, only its size, whose last value is height over width (600 / 800 =
// 0.75).
TextureInfo Picture(uint32_t w, uint32_t h) { return {nullptr, w, h, float(h) / float(w)}; }

}  // namespace

TEST(RenderUtilsPureTest, FitQuadToImageLetterboxes) {
  struct Case {
    uint32_t pw, ph;
    float width, height;
    Rect expect;
  } cases[] = {
      {800, 600, 1920, 1080, {240, 0, 1680, 1080}},
      {1920, 1080, 1280, 1024, {0, 152, 1280, 872}},
      {1600, 1200, 1920, 1080, {240, 0, 1680, 1080}},
      {100, 100, 64, 48, {8, 0, 56, 48}},
  };
  // Each case keeps the picture's aspect and centres it: 800 x 600 scaled to height 1080 is 1440
  // wide, leaving (1920 - 1440) / 2 = 240 on each side; 1920 x 1080 at width 1280 is 720 high,
  // leaving (1024 - 720) / 2 = 152 above and below.
  for (const Case& c : cases) {
    PlacementQuad q;
    FitQuadToImage(q, Picture(c.pw, c.ph), c.width, c.height);
    Rect r = Corners(q);
    EXPECT_FLOAT_EQ(r.x0, c.expect.x0) << c.pw;
    EXPECT_FLOAT_EQ(r.y0, c.expect.y0) << c.pw;
    EXPECT_FLOAT_EQ(r.x1, c.expect.x1) << c.pw;
    EXPECT_FLOAT_EQ(r.y1, c.expect.y1) << c.pw;
    // Texture coordinates and w keep the default quad's.
    EXPECT_EQ(q[2], 1);
    EXPECT_EQ(q[3], 0);
    EXPECT_EQ(q[4], 1);
    EXPECT_EQ(q[19], 0);
  }
}

TEST(RenderUtilsPureTest, NoiseIsExactAtIntegersAndFollowsItsHash) {
  // value(0) = 1 - ((-771171059) & 0x7FFFFFFF) / 2^30.
  const double v0 = 1.0 - double(uint32_t(-771171059) & 0x7FFFFFFFu) / 1073741824.0;
  EXPECT_DOUBLE_EQ(Noise1D(0.0), v0);
  // Pins the rounded value as well, so a change in the hash constants shows up as a readable
  // number.
  EXPECT_NEAR(1.5 * Noise1D(0.0), -0.423, 1e-3);
  // At an integer the cosine weight is 0: exactly the hash value of k, in wrapping 32-bit terms.
  auto value = [](int32_t k) {
    // Unsigned arithmetic gives the hash's 32-bit wraparound without signed overflow.
    uint32_t n = uint32_t(k) ^ (uint32_t(k) << 13);
    return 1.0 - double((n * (n * n * 15731u + 789221u) - 771171059u) & 0x7FFFFFFFu) / 1073741824.0;
  };
  for (int k : {1, 7, -3, 1000, 123456}) EXPECT_DOUBLE_EQ(Noise1D(double(k)), value(k)) << k;
  // Half-way the weight is one half (up to the single-precision pi of the cosine).
  EXPECT_NEAR(Noise1D(2.5), 0.5 * (value(2) + value(3)), 1e-6);
  // Truncation toward zero: -0.5 lies between value(0) and value(1), not value(-1).
  EXPECT_NEAR(Noise1D(-0.5), 0.5 * (value(0) + value(1)), 1e-6);
  // The expected value is two terms: Noise1D at 1.5 with weight 1 plus Noise1D at 3.0 with weight
  // 0.25.
  EXPECT_DOUBLE_EQ(FractalNoise1D(3.0, 2.0, 0.25), Noise1D(1.5) + 0.25 * Noise1D(3.0));
}

TEST_F(RenderUtilsTest, BackBufferQuadsAndScaling) {
  SurfaceDesc bb = GetBackBufferDesc(d());
  EXPECT_EQ(bb.width, kW);
  EXPECT_EQ(bb.height, kH);
  PlacementQuad q;
  MakeFullScreenQuad(d(), q);
  Rect r = Corners(q);
  EXPECT_EQ(r.x0, 0);
  EXPECT_EQ(r.y0, 0);
  EXPECT_EQ(r.x1, float(kW));
  EXPECT_EQ(r.y1, float(kH));
  FitQuadToImage(q, Picture(800, 600), 1920, 1080);
  // Maps the 1920 x 1080 layout onto the back buffer, so the left edge at 240 becomes 240 x kW /
  // 1920 and the bottom reaches kH.
  ScaleQuadToBackBuffer(d(), q, 1920, 1080);
  r = Corners(q);
  EXPECT_FLOAT_EQ(r.x0, 240.0f * kW / 1920);
  EXPECT_FLOAT_EQ(r.y1, float(kH));
}

TEST_F(RenderUtilsTest, RenderTargetPairFlipsAndRestoresTargets) {
  DS_RenderTargetPair pair;
  pair.Create(d(), 32, 16);
  ASSERT_NE(pair.targets[0], nullptr);
  ASSERT_NE(pair.targets[1], nullptr);
  EXPECT_EQ(pair.current, pair.targets[0]);
  EXPECT_EQ(pair.targets[0]->Width(), 32u);

  SurfacePtr backBuffer = d().GetRenderTarget(0);
  SurfacePtr depth = d().GetDepthStencilSurface();
  // Begin saves the back buffer and depth surface and draws into the current target with no depth
  // surface.
  pair.Begin(pair.current);
  EXPECT_EQ(d().GetRenderTarget(0)->GetTexture(), pair.targets[0]);
  EXPECT_EQ(d().GetDepthStencilSurface(), nullptr);
  d().Clear(clear::kTarget, 0xFF00FF00, 1, 0);

  TexturePtr before = pair.current;
  // Flip hands back the texture just drawn and switches to the other one, clearing it, so pixel
  // (3, 3) reads green 255 in the returned texture but 0 in the new target.
  TexturePtr drawn = pair.Flip();
  EXPECT_EQ(drawn, before);
  EXPECT_EQ(pair.current, pair.targets[1]);
  EXPECT_EQ(d().GetRenderTarget(0)->GetTexture(), pair.targets[1]);
  EXPECT_EQ(test::PixelAt(pair.targets[1]->ReadLevel(0), 3, 3).g, 0);  // cleared to black
  EXPECT_EQ(test::PixelAt(drawn->ReadLevel(0), 3, 3).g, 255);
  pair.Flip();
  EXPECT_EQ(pair.current, before);  // two flips come back to the first target

  pair.End();
  EXPECT_EQ(d().GetRenderTarget(0), backBuffer);
  EXPECT_EQ(d().GetDepthStencilSurface(), depth);
  EXPECT_EQ(pair.savedTarget, nullptr);

  // CreateFrom copies the source into the current target.
  TexturePtr src = test::MakeTexture(d(), 4, 4, [](int, int) { return 0xFF102030; });
  // The 4 x 4 source is stretched into the 8 x 8 target, so any pixel keeps its single colour
  // exactly.
  pair.CreateFrom(d(), src, 8, 8);
  EXPECT_TRUE(test::Near(test::PixelAt(pair.current->ReadLevel(0), 5, 5), {0x10, 0x20, 0x30, 255},
                         0, true));
  pair.Release();
  EXPECT_EQ(pair.current, nullptr);
}

TEST_F(RenderUtilsTest, PlainAndResampledTextures) {
  TexturePtr slot = test::MakeTexture(d(), 2, 2, [](int, int) { return 0; });
  TexturePtr old = slot;
  CreatePlainTexture(d(), slot, 16, 8, Format::A8R8G8B8, usage::kDynamic, Pool::Default);
  ASSERT_NE(slot, nullptr);
  EXPECT_NE(slot, old);
  EXPECT_EQ(slot->LevelCount(), 1u);
  EXPECT_EQ(slot->Width(), 16u);

  // 4x1 columns 0, 100, 200, 250 (red) halved with the triangle filter.
  const int reds[4] = {0, 100, 200, 250};
  TexturePtr src =
      test::MakeTexture(d(), 4, 1, [&](int x, int) { return test::Pack(reds[x], 0, 0, 255); });
  // With the triangle filter, output pixel 0 weighs reds 0, 100, 200 as 4, 3, 1 eighths, giving
  // 62.5; pixel 1 weighs 100, 200, 250 as 1, 3, 4 eighths, giving 212.5.
  TexturePtr half = ResampleTexture(d(), src, 2, 1, Format::Unknown);
  ASSERT_NE(half, nullptr);
  // The result carries a mip chain: 2 x 1 and then 1 x 1.
  EXPECT_EQ(half->LevelCount(), 2u);
  Image img = half->ReadLevel(0);
  EXPECT_NEAR(test::PixelAt(img, 0, 0).r, (0 * 4 + 100 * 3 + 200) / 8.0, 1);
  EXPECT_NEAR(test::PixelAt(img, 1, 0).r, (100 + 200 * 3 + 250 * 4) / 8.0, 1);
  EXPECT_EQ(ResampleTexture(d(), nullptr, 2, 2, Format::Unknown), nullptr);
  // A 24-bit format request comes back as its 32-bit X8 form.
  TexturePtr x8 = ResampleTexture(d(), src, 4, 4, Format::R8G8B8);
  ASSERT_NE(x8, nullptr);
  EXPECT_EQ(x8->GetFormat(), Format::X8R8G8B8);
}

TEST_F(RenderUtilsTest, PlacementCameraSetsTransformsAndPlacement) {
  // A 1000 x 500 picture fitted into the 64 x 48 back buffer sits at y 8..40.
  PlacementQuad q;
  FitQuadToImage(q, Picture(1000, 500), kW, kH);
  math::Matrix placement;
  // The 1000 x 500 picture becomes 64 x 32 in the back buffer, centred at y 8..40, so picture
  // corner (1000, 500) lands at (64, 40).
  SetupPlacementCamera(d(), &placement, kW, kH, q, 1000, 500, false);
  math::Vec3 corner = math::TransformCoord({1000, 500, 0}, placement);
  EXPECT_NEAR(corner.x, 64, 1e-4f);
  EXPECT_NEAR(corner.y, 40, 1e-4f);
  EXPECT_NEAR(math::TransformCoord({0, 0, 0}, placement).y, 8, 1e-5f);
  // The camera maps pixel space to clip space with y down.
  math::Matrix vp =
      d().GetTransform(TransformType::View) * d().GetTransform(TransformType::Projection);
  math::Vec3 clip = math::TransformCoord({float(kW), float(kH), 0}, vp);
  EXPECT_NEAR(clip.x, 1, 1e-5f);
  EXPECT_NEAR(clip.y, -1, 1e-5f);
  EXPECT_EQ(d().GetTransform(TransformType::World), math::Identity());
  // fixAspect stretches x by width x (refHeight / height) / refWidth.
  math::Matrix fixed;
  SetupPlacementCamera(d(), &fixed, kW, kH, q, 1000, 500, true);
  // With kW 64 and kH 48 the factor is 64 x (500 / 48) / 1000, about 0.667; y is left alone.
  EXPECT_NEAR(fixed[0][0], placement[0][0] * 64.0f * (500.0f / 48) / 1000, 1e-6f);
  EXPECT_EQ(fixed[1][1], placement[1][1]);
}
