// Image tests of the headless device against references computed here on the CPU.
#include <cstdlib>
#include <cstring>
#include <functional>

#include "gfx_test_util.h"
#include "platform/math/d3dx_math.h"

using namespace gfx;
using DeviceTest = test::Device2DTest;
using test::Near;
using test::Pack;
using test::PixelAt;
using test::Rgba;
using test::Unpack;

namespace {

// Gives each texel its own colour from its coordinates, so a texel fetched from the wrong place
// shows up as a wrong colour. For example, (2, 3) gives red 26, green 51, blue 23 and alpha 255.
// Red and green wrap at 256, and 13 and 17 share no factor with 256, so no two columns below 256
// share a red value and no two rows below 256 share a green value.
Color Unique(int x, int y) { return Pack(x * 13 % 256, y * 17 % 256, (x * 7 + y * 3) % 256, 255); }

// Makes the stage output the sampled texel for both colour and alpha, so a drawn pixel equals its
// texel exactly. Stage 0 unless another is given.
void SelectTexture(Device& d, int stage = 0) {
  d.SetTextureStageState(stage, StageState::ColorOp, uint32_t(TextureOp::SelectArg1));
  d.SetTextureStageState(stage, StageState::ColorArg1, ta::kTexture);
  d.SetTextureStageState(stage, StageState::AlphaOp, uint32_t(TextureOp::SelectArg1));
  d.SetTextureStageState(stage, StageState::AlphaArg1, ta::kTexture);
}

}  // namespace

// The profile comes from the renderer's name unless the environment or the device's maker
// says otherwise; a name the variable does not know leaves the renderer's choice.
TEST(DeviceProfile, TheRendererChoosesUnlessTheEnvironmentOrTheMakerForces) {
  // One row per check: the renderer string reported, the value put in SCENEPORTER_PROFILE (null to
  // unset it), and the profile expected back.
  const struct {
    const char* renderer;
    const char* environment;  // null: unset
    Profile want;
  } cases[] = {
      {"llvmpipe (LLVM 15.0.6, 256 bits)", nullptr, Profile::Software()},
      {"softpipe", nullptr, Profile::Software()},
      {"Mesa Intel(R) UHD Graphics 620 (KBL GT2)", nullptr, Profile::Gpu()},
      {"llvmpipe (LLVM 15.0.6, 256 bits)", "gpu", Profile::Gpu()},
      {"AMD Radeon RX 6600", "software", Profile::Software()},
      {"AMD Radeon RX 6600", "fast", Profile::Gpu()},
      {nullptr, nullptr, Profile::Gpu()},
  };
  // Each case sets or clears the variable itself, so no value from the case before leaks in. The
  // "fast" row shows a value the variable does not know falling back to the renderer's choice,
  // which is Gpu for that name.
  for (const auto& c : cases) {
    if (c.environment)
      setenv("SCENEPORTER_PROFILE", c.environment, 1);
    else
      unsetenv("SCENEPORTER_PROFILE");
    // A null renderer name must also give a result: the last row expects Gpu.
    EXPECT_EQ(ProfileOfRenderer(c.renderer), c.want)
        << (c.renderer ? c.renderer : "(none)") << ", " << (c.environment ? c.environment : "-");
  }
  // Cleared here and then set to "software" on purpose, so that a device forced to Gpu below
  // proves the maker's choice beats the environment.
  unsetenv("SCENEPORTER_PROFILE");
  // The maker's choice wins over the renderer's and the environment's.
  setenv("SCENEPORTER_PROFILE", "software", 1);
  // Both profiles are forced in turn, so the Gpu case is the one the environment contradicts.
  for (const Profile& forced : {Profile::Gpu(), Profile::Software()}) {
    auto device = Device::CreateHeadless(8, 8, forced);
    ASSERT_NE(device, nullptr);
    EXPECT_EQ(device->GetProfile(), forced);
  }
  // Cleared again so later tests do not inherit the forced setting.
  unsetenv("SCENEPORTER_PROFILE");
}

TEST_F(DeviceTest, PretransformedQuadMapsTexelsOntoPixelsOneToOne) {
  // A texture the size of the back buffer, so each pixel should get exactly one texel.
  TexturePtr tex = test::MakeTexture(d(), kW, kH, Unique);
  d().SetTexture(0, tex);
  SelectTexture(d());
  // Direct3D puts pixel centres on integer coordinates: the quad's edges lie half a pixel out.
  test::DrawRect(d(), -0.5f, -0.5f, kW - 0.5f, kH - 0.5f, 0xFFFFFFFF);
  Image img = d().ReadBackBuffer();
  int wrong = 0;
  for (uint32_t y = 0; y < kH; ++y)
    for (uint32_t x = 0; x < kW; ++x)
      if (!Near(PixelAt(img, x, y), Unpack(Unique(int(x), int(y))), 0, true)) ++wrong;
  // Counted rather than asserted per pixel, so a bad mapping gives one failure instead of
  // thousands.
  EXPECT_EQ(wrong, 0);
}

TEST_F(DeviceTest, PretransformedRectanglesCoverTheirPixelCentres) {
  // Edges on integer coordinates: the rectangle (2,3)-(5,7) covers pixel centres 2..4 x 3..6.
  d().SetTextureStageState(0, StageState::ColorArg1, ta::kDiffuse);
  d().SetTextureStageState(0, StageState::ColorOp, uint32_t(TextureOp::SelectArg1));
  test::DrawRect(d(), 2, 3, 5, 7, 0xFFFF0000);
  Image img = d().ReadBackBuffer();
  for (uint32_t y = 0; y < 10; ++y)
    for (uint32_t x = 0; x < 8; ++x) {
      // Half-open ranges: the right and bottom edges at 5 and 7 lie on centres 4.5 and 6.5 plus a
      // half, so pixels 5 and 7 are outside.
      bool inside = x >= 2 && x < 5 && y >= 3 && y < 7;
      EXPECT_EQ(PixelAt(img, x, y).r, inside ? 255 : 0) << x << "," << y;
    }
}

TEST_F(DeviceTest, RenderTargetTextureComesBackUpright) {
  TexturePtr rt =
      d().CreateTexture(32, 32, 1, usage::kRenderTarget, Format::A8R8G8B8, Pool::Default);
  ASSERT_NE(rt, nullptr);
  // Kept so the back buffer can be put back as target before the second half of the test.
  SurfacePtr saved = d().GetRenderTarget(0);
  ASSERT_EQ(d().SetRenderTarget(0, rt->GetSurfaceLevel(0)), Result::Ok);
  // Opaque black, so the two quarters never drawn read back as black in both checks.
  d().Clear(clear::kTarget, 0xFF000000, 1, 0);
  // Colour from argument 2; the red and blue read back show it carries the rectangle's vertex
  // colour.
  d().SetTextureStageState(0, StageState::ColorOp, uint32_t(TextureOp::SelectArg2));
  test::DrawRect(d(), 0, 0, 16, 16, 0xFFFF0000);    // red top-left quarter
  test::DrawRect(d(), 16, 16, 32, 32, 0xFF0000FF);  // blue bottom-right quarter
  // Read straight from the texture: red at (2, 2) means row 0 is the top row, not the bottom.
  Image direct = rt->ReadLevel(0);
  EXPECT_TRUE(Near(PixelAt(direct, 2, 2), {255, 0, 0, 255}, 0, true));
  EXPECT_TRUE(Near(PixelAt(direct, 30, 30), {0, 0, 255, 255}, 0, true));

  ASSERT_EQ(d().SetRenderTarget(0, saved), Result::Ok);
  d().SetTexture(0, rt);
  SelectTexture(d());
  // The texture is now drawn one texel per pixel onto the back buffer, so a second flip on the way
  // through sampling would swap the red and blue corners.
  test::DrawRect(d(), -0.5f, -0.5f, 31.5f, 31.5f, 0xFFFFFFFF);
  Image img = d().ReadBackBuffer();
  EXPECT_TRUE(Near(PixelAt(img, 3, 3), {255, 0, 0, 255}, 0, true));
  EXPECT_TRUE(Near(PixelAt(img, 28, 28), {0, 0, 255, 255}, 0, true));
  // The off-diagonal quarters stay black, which also rules out a horizontal-only or vertical-only
  // mirror.
  EXPECT_TRUE(Near(PixelAt(img, 28, 3), {0, 0, 0, 255}, 0, true));
  EXPECT_TRUE(Near(PixelAt(img, 3, 28), {0, 0, 0, 255}, 0, true));
}

TEST_F(DeviceTest, CullModesFollowScreenWinding) {
  // Clockwise on screen (y down): top-left, top-right, bottom-left.
  test::TPC tri[3] = {
      {0, 0, 0, 1, 0xFFFFFFFF}, {40, 0, 0, 1, 0xFFFFFFFF}, {0, 40, 0, 1, 0xFFFFFFFF}};
  d().SetFVF(fvf::kXYZRHW | fvf::kDiffuse);
  d().SetTextureStageState(0, StageState::ColorOp, uint32_t(TextureOp::SelectArg2));
  // With y pointing down the triangle is clockwise. Cull::None draws it, CCW culls only
  // counter-clockwise faces so it is drawn, and CW removes it, leaving the black clear.
  const std::pair<Cull, int> cases[] = {{Cull::None, 255}, {Cull::CCW, 255}, {Cull::CW, 0}};
  for (auto [mode, expect] : cases) {
    d().Clear(clear::kTarget, 0xFF000000, 1, 0);
    d().SetRenderState(RenderState::CullMode, uint32_t(mode));
    d().DrawPrimitiveUP(PrimitiveType::TriangleList, 1, tri, sizeof tri[0]);
    // (5, 5) lies well inside the triangle, since x + y = 10 < 40.
    EXPECT_EQ(PixelAt(d().ReadBackBuffer(), 5, 5).r, expect) << int(mode);
  }
}

TEST_F(DeviceTest, StageOperationsCombineAsDirect3DDoes) {
  // Three ARGB colours whose channels all differ, so a swapped argument or channel changes the
  // result.
  const Color tex = 0x80C04020, diffuse = 0x40FF8000, tfactor = 0xC0204080;
  // Channel at the given bit shift, as a fraction 0..1: 24 is alpha, 16 red, 8 green, 0 blue.
  auto ch = [](Color c, int shift) { return float((c >> shift) & 0xFF) / 255.0f; };
  // Expected Modulate result, per channel rounded: for tex and diffuse, green is 0x40 x 0x80 / 255
  // = 64 x 128 / 255 = 32.1, giving 32.
  auto mul = [&](Color a, Color b) {
    return Rgba{
        int(std::lround(ch(a, 16) * ch(b, 16) * 255)), int(std::lround(ch(a, 8) * ch(b, 8) * 255)),
        int(std::lround(ch(a, 0) * ch(b, 0) * 255)), int(std::lround(ch(a, 24) * ch(b, 24) * 255))};
  };
  // One stage's colour op and its two arguments, then the alpha op and its two arguments.
  struct Stage {
    TextureOp colorOp;
    uint32_t c1, c2;
    TextureOp alphaOp;
    uint32_t a1, a2;
  };
  struct Case {
    const char* name;
    std::vector<Stage> stages;
    Rgba expect;
    // False leaves stage 0 with no texture bound, which the last case uses.
    bool bindTexture = true;
  };
  // Computed once, before the table, because several cases share them.
  Rgba modTD = mul(tex, diffuse);
  Rgba modTF = mul(tex, tfactor);
  const Case cases[] = {
      {"select texture",
       {{TextureOp::SelectArg1, ta::kTexture, ta::kDiffuse, TextureOp::SelectArg1, ta::kTexture,
         0}},
       Unpack(tex)},
      {"select diffuse",
       {{TextureOp::SelectArg2, ta::kTexture, ta::kDiffuse, TextureOp::SelectArg2, ta::kTexture,
         ta::kDiffuse}},
       Unpack(diffuse)},
      {"modulate",
       {{TextureOp::Modulate, ta::kTexture, ta::kDiffuse, TextureOp::Modulate, ta::kTexture,
         ta::kDiffuse}},
       modTD},
      {"texture x tfactor",
       {{TextureOp::Modulate, ta::kTexture, ta::kTFactor, TextureOp::Modulate, ta::kTexture,
         ta::kTFactor}},
       modTF},
      {"colour from texture, alpha from diffuse",
       {{TextureOp::SelectArg1, ta::kTexture, 0, TextureOp::SelectArg1, ta::kDiffuse, 0}},
       {Unpack(tex).r, Unpack(tex).g, Unpack(tex).b, Unpack(diffuse).a}},
      {"stage 0 disabled gives diffuse",
       {{TextureOp::Disable, 0, 0, TextureOp::Disable, 0, 0}},
       Unpack(diffuse)},
      {"alpha disabled keeps current alpha",
       {{TextureOp::SelectArg1, ta::kTexture, 0, TextureOp::Disable, 0, 0}},
       {Unpack(tex).r, Unpack(tex).g, Unpack(tex).b, Unpack(diffuse).a}},
      {"second stage modulates current",
       {{TextureOp::SelectArg1, ta::kTexture, 0, TextureOp::SelectArg1, ta::kTexture, 0},
        {TextureOp::Modulate, ta::kCurrent, ta::kTFactor, TextureOp::SelectArg1, ta::kCurrent, 0}},
       {modTF.r, modTF.g, modTF.b, Unpack(tex).a}},
      {"missing texture passes current on",
       {{TextureOp::SelectArg1, ta::kTexture, 0, TextureOp::SelectArg1, ta::kTexture, 0}},
       Unpack(diffuse),
       false},
  };
  // Every texel is `tex`, so where the sample lands does not matter, only how it is combined.
  TexturePtr t = test::MakeTexture(d(), 4, 4, [&](int, int) { return tex; });
  d().SetRenderState(RenderState::TextureFactor, tfactor);
  // All four channels written, so the alpha half of each case is checked too.
  d().SetRenderState(RenderState::ColorWriteEnable, 0xF);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Cleared to zero so nothing from the previous case remains.
    d().Clear(clear::kTarget, 0, 1, 0);
    d().SetTexture(0, c.bindTexture ? t : nullptr);
    // Stages beyond a case's own are disabled explicitly; otherwise the two-stage case would leave
    // stage 1 active for every case after it.
    for (int s = 0; s < 2; ++s) {
      if (s < int(c.stages.size())) {
        const Stage& st = c.stages[size_t(s)];
        d().SetTextureStageState(s, StageState::ColorOp, uint32_t(st.colorOp));
        d().SetTextureStageState(s, StageState::ColorArg1, st.c1);
        d().SetTextureStageState(s, StageState::ColorArg2, st.c2);
        d().SetTextureStageState(s, StageState::AlphaOp, uint32_t(st.alphaOp));
        d().SetTextureStageState(s, StageState::AlphaArg1, st.a1);
        d().SetTextureStageState(s, StageState::AlphaArg2, st.a2);
      } else {
        d().SetTextureStageState(s, StageState::ColorOp, uint32_t(TextureOp::Disable));
        d().SetTextureStageState(s, StageState::AlphaOp, uint32_t(TextureOp::Disable));
      }
    }
    // The rectangle's vertex colour is the diffuse argument every case reads.
    test::DrawRect(d(), 0, 0, kW, kH, diffuse);
    // One level of slack for rounding of the products.
    EXPECT_TRUE(Near(PixelAt(d().ReadBackBuffer(), 10, 10), c.expect, 1, true));
  }
}

TEST_F(DeviceTest, SingleChannelFormatsSampleWithTheirDirect3DMeaning) {
  struct Case {
    Format format;
    uint8_t value;
    Rgba expect;
  } cases[] = {{Format::A8, 0x60, {0, 0, 0, 0x60}}, {Format::L8, 0x60, {0x60, 0x60, 0x60, 255}}};
  SelectTexture(d());
  for (const Case& c : cases) {
    // A 2 x 2 level with one byte per texel, all the same value.
    Image img{c.format, 2, 2, {std::vector<uint8_t>(4, c.value)}};
    d().SetTexture(0, d().CreateTextureFromImage(img));
    test::DrawRect(d(), 0, 0, kW, kH, 0xFFFFFFFF);
    EXPECT_TRUE(Near(PixelAt(d().ReadBackBuffer(), 5, 5), c.expect, 0, true)) << int(c.format);
  }
}

TEST_F(DeviceTest, BlendModesAndColourWriteMask) {
  // Destination is opaque and source alpha is 0x80, so blending is close to an even mix.
  const Color dest = 0xFF204060, src = 0x80C08040;
  auto ch = [](Color c, int s) { return int((c >> s) & 0xFF); };
  // 0x80 / 255, about 0.502.
  float a = ch(src, 24) / 255.0f;
  // Source over destination: for red, 192 x 0.502 + 32 x 0.498 = 112.3, giving 112.
  auto lerp = [&](int s) { return int(std::lround(ch(src, s) * a + ch(dest, s) * (1 - a))); };
  // Sum clamped at 255: for red 0xC0 + 0x20 = 224; green 0x80 + 0x40 = 192.
  auto add = [&](int s) { return std::min(255, ch(src, s) + ch(dest, s)); };
  struct Case {
    const char* name;
    Blend srcBlend, destBlend;
    uint32_t writeMask;
    Rgba expect;
  } cases[] = {
      {"source alpha / inverse source alpha",
       Blend::SrcAlpha,
       Blend::InvSrcAlpha,
       7,
       {lerp(16), lerp(8), lerp(0), 255}},
      {"additive", Blend::One, Blend::One, 7, {add(16), add(8), add(0), 255}},
      {"alpha channel written", Blend::One, Blend::Zero, 0xF, Unpack(src)},
  };
  // Colour and alpha both come from the vertex colour, so `src` reaches the blender unchanged.
  d().SetTextureStageState(0, StageState::ColorOp, uint32_t(TextureOp::SelectArg2));
  d().SetTextureStageState(0, StageState::AlphaOp, uint32_t(TextureOp::SelectArg2));
  d().SetTextureStageState(0, StageState::AlphaArg2, ta::kDiffuse);
  d().SetRenderState(RenderState::AlphaBlendEnable, 1);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Every case blends onto the same fresh destination.
    d().Clear(clear::kTarget, dest, 1, 0);
    d().SetRenderState(RenderState::SrcBlend, uint32_t(c.srcBlend));
    d().SetRenderState(RenderState::DestBlend, uint32_t(c.destBlend));
    d().SetRenderState(RenderState::ColorWriteEnable, c.writeMask);
    test::DrawRect(d(), 0, 0, kW, kH, src);
    EXPECT_TRUE(Near(PixelAt(d().ReadBackBuffer(), 7, 7), c.expect, 1, true));
  }
}

TEST_F(DeviceTest, BumpEnvironmentMapOffsetsTheNextStage) {
  // Stage 0: a constant (du, dv) = (1, -1) bump map; stage 1: unique texels, point sampled.
  const int n = 16;
  // V8U8 stores two signed bytes per texel: du, then dv.
  Image bumpImg{Format::V8U8, 4, 4, {{}}};
  for (int i = 0; i < 16; ++i)
    bumpImg.levels[0].insert(bumpImg.levels[0].end(), {127, uint8_t(-127)});
  TexturePtr bump = d().CreateTextureFromImage(bumpImg);
  TexturePtr env = test::MakeTexture(d(), n, n, Unique);
  // For n = 16: u' = u + 2/16 x 1 + 0 = u + 2 texels; v' = v + 1/16 x 1 + 3/16 x (-1) = v - 2/16,
  // which is 2 texels up.
  const float m00 = 2.0f / n, m01 = 1.0f / n, m10 = 0.0f, m11 = 3.0f / n;
  d().SetTexture(0, bump);
  d().SetTexture(1, env);
  d().SetTextureStageState(0, StageState::ColorOp, uint32_t(TextureOp::BumpEnvMap));
  d().SetTextureStageState(0, StageState::ColorArg1, ta::kTexture);
  d().SetTextureStageState(0, StageState::ColorArg2, ta::kCurrent);
  // The float is passed through the integer state slot as its bit pattern.
  d().SetTextureStageState(0, StageState::BumpEnvMat00, FloatBits(m00));
  d().SetTextureStageState(0, StageState::BumpEnvMat01, FloatBits(m01));
  d().SetTextureStageState(0, StageState::BumpEnvMat10, FloatBits(m10));
  d().SetTextureStageState(0, StageState::BumpEnvMat11, FloatBits(m11));
  // Scale and offset matter only for the luminance variant below.
  d().SetTextureStageState(0, StageState::BumpEnvLScale, FloatBits(0.5f));
  d().SetTextureStageState(0, StageState::BumpEnvLOffset, FloatBits(0.25f));
  SelectTexture(d(), 1);
  // Stage 1 reads the same coordinate set as stage 0; the rectangle carries only that one.
  d().SetTextureStageState(1, StageState::TexCoordIndex, 0);
  for (int s : {0, 1}) {
    // Point sampling on both stages, so an offset of exactly 2 texels picks one texel with no
    // blending.
    d().SetSamplerState(s, SamplerState::MinFilter, uint32_t(TexFilter::Point));
    d().SetSamplerState(s, SamplerState::MagFilter, uint32_t(TexFilter::Point));
  }
  // u' = u + M00 du + M10 dv = u + 2 texels; v' = v + M01 du + M11 dv = v - 2 texels (wrapped).
  for (TextureOp op : {TextureOp::BumpEnvMap, TextureOp::BumpEnvMapLuminance}) {
    SCOPED_TRACE(int(op));
    d().SetTextureStageState(0, StageState::ColorOp, uint32_t(op));
    // Luminance: V8U8 has no luminance channel, so L = 1 and the factor is 1 x 0.5 + 0.25.
    float factor = op == TextureOp::BumpEnvMapLuminance ? 0.75f : 1.0f;
    test::DrawRect(d(), -0.5f, -0.5f, n - 0.5f, n - 0.5f, 0xFFFFFFFF);
    Image img = d().ReadBackBuffer();
    int wrong = 0;
    for (int y = 0; y < n; ++y)
      for (int x = 0; x < n; ++x) {
        // Wrapped shift by (+2, -2): for example, pixel (15, 0) expects Unique(1, 14).
        Rgba e = Unpack(Unique((x + 2) % n, (y - 2 + n) % n));
        // Luminance only dims colour; alpha is left as sampled.
        e = {int(std::lround(e.r * factor)), int(std::lround(e.g * factor)),
             int(std::lround(e.b * factor)), e.a};
        // One level of slack for the rounded factor.
        if (!Near(PixelAt(img, uint32_t(x), uint32_t(y)), e, 1, true)) ++wrong;
      }
    EXPECT_EQ(wrong, 0);
  }
}

namespace {

// Laid out for XYZ, NORMAL and TEX1 in that order: 3 + 3 + 2 floats, 32 bytes per vertex.
struct LitPoint {
  float p[3], n[3], u, v;
};

}  // namespace

TEST_F(DeviceTest, SpecularFollowsTheBlinnFormulaPerVertex) {
  using math::Vec3;
  // Camera at the origin looking along +z; 1 unit = 1 pixel through an orthographic projection,
  // so each point lands on a known pixel.
  d().SetTransform(TransformType::View, math::Identity());
  // Bottom and top are swapped, so y grows downward, and the half-pixel shift puts integer x, y on
  // pixel centres.
  d().SetTransform(TransformType::Projection,
                   math::OrthoOffCenterLH(-0.5f, kW - 0.5f, kH - 0.5f, -0.5f, 0, 100));
  d().SetRenderState(RenderState::Lighting, 1);
  d().SetRenderState(RenderState::SpecularEnable, 1);
  // Global ambient of 0x20 per channel, added in the Gouraud check at the end.
  d().SetRenderState(RenderState::Ambient, 0xFF202020);
  Light light;
  light.diffuse = {0.8f, 0.6f, 0.4f, 1};
  light.specular = {1, 1, 1, 0};
  light.ambient = {0.1f, 0.1f, 0.1f, 0};
  // The light shines along `dir`, so the direction towards the light used below is -dir.
  const Vec3 dir = math::Normalize({0.5f, -1, 1});
  std::memcpy(light.direction, &dir, sizeof dir);
  d().SetLight(0, light);
  d().LightEnable(0, true);
  Material mat;
  mat.diffuse = {0.5f, 0.5f, 0.5f, 1};
  mat.ambient = {1, 1, 1, 1};
  mat.specular = {0.9f, 0.9f, 0.9f, 0};
  // The exponent used by the reference: pow(N.H, 40).
  mat.power = 40;
  d().SetMaterial(mat);
  // Texture colour plus specular, as the water surface draws.
  const Color texel = 0xFF306090;
  d().SetTexture(0, test::MakeTexture(d(), 2, 2, [&](int, int) { return texel; }));
  SelectTexture(d());

  // All face the camera (negative z) at different tilts, so N.H differs per point.
  const Vec3 normals[] = {{0, 0, -1}, {0.3f, 0.4f, -1}, {-0.5f, 0.2f, -0.8f}, {0.2f, -0.6f, -0.7f}};
  // Local viewer takes V from each point towards the eye at the origin; without it V is the fixed
  // (0, 0, -1).
  for (int localViewer : {1, 0}) {
    SCOPED_TRACE(localViewer);
    d().Clear(clear::kTarget, 0xFF000000, 1, 0);
    d().SetRenderState(RenderState::LocalViewer, uint32_t(localViewer));
    std::vector<LitPoint> pts;
    for (int i = 0; i < 4; ++i) {
      Vec3 n = math::Normalize(normals[i]);
      // Points at (8, 10), (22, 19), (36, 28) and (50, 37), each a little deeper, so the
      // local-viewer V really changes.
      pts.push_back(
          {{float(8 + 14 * i), float(10 + 9 * i), 20.0f + 5 * i}, {n.x, n.y, n.z}, 0.5f, 0.5f});
    }
    d().SetFVF(fvf::kXYZ | fvf::kNormal | fvf::kTex1);
    d().DrawPrimitiveUP(PrimitiveType::PointList, 4, pts.data(), sizeof(LitPoint));
    Image img = d().ReadBackBuffer();
    for (const LitPoint& p : pts) {
      Vec3 N{p.n[0], p.n[1], p.n[2]}, P{p.p[0], p.p[1], p.p[2]};
      Vec3 L = -dir;
      // Clamped, as a back-facing point gets no diffuse and no highlight.
      float ndl = std::max(0.0f, math::Dot(N, L));
      Vec3 V = localViewer ? math::Normalize(-P) : Vec3{0, 0, -1};
      Vec3 H = math::Normalize(L + V);
      float ndh = math::Dot(N, H);
      // Material specular 0.9 times light specular 1 times N.H to the 40th; zero when the point
      // faces away from the light or the half vector.
      float spec = ndl > 0 && ndh > 0 ? 0.9f * std::pow(ndh, 40.0f) : 0.0f;
      auto channel = [&](int shift) {
        // The texel colour plus specular, capped at 1 before scaling back to 0..255.
        return int(std::lround(std::min(1.0f, ((texel >> shift) & 0xFF) / 255.0f + spec) * 255));
      };
      EXPECT_TRUE(Near(PixelAt(img, uint32_t(p.p[0]), uint32_t(p.p[1])),
                       {channel(16), channel(8), channel(0), 255}, 2, false))
          << "point at " << p.p[0] << "," << p.p[1] << " spec " << spec;
    }
  }
  // Without a texture stage, the Gouraud colour itself: emissive 0 + ambient x (global + light)
  // + diffuse x light x N.L.
  d().Clear(clear::kTarget, 0xFF000000, 1, 0);
  // Specular off, and colour from argument 2, so the pixel is the lit vertex colour alone.
  d().SetRenderState(RenderState::SpecularEnable, 0);
  d().SetTextureStageState(0, StageState::ColorOp, uint32_t(TextureOp::SelectArg2));
  Vec3 n = math::Normalize({0.3f, 0.4f, -1});
  LitPoint one{{20, 20, 10}, {n.x, n.y, n.z}, 0, 0};
  d().DrawPrimitiveUP(PrimitiveType::PointList, 1, &one, sizeof one);
  // The same light and N.L as above, for one normal.
  float ndl = std::max(0.0f, math::Dot(n, -dir));
  auto lit = [&](float ld) {
    // Global ambient 0x20/255 plus light ambient 0.1 (material ambient is 1) plus material diffuse
    // 0.5 x light diffuse x N.L, capped at 1.
    return int(std::lround(std::min(1.0f, 0x20 / 255.0f + 0.1f + 0.5f * ld * ndl) * 255));
  };
  EXPECT_TRUE(Near(PixelAt(d().ReadBackBuffer(), 20, 20), {lit(0.8f), lit(0.6f), lit(0.4f), 255}, 2,
                   false));
}

TEST_F(DeviceTest, CameraSpacePositionCoordinatesGoThroughTheTextureMatrix) {
  const int n = 8;
  d().SetTexture(0, test::MakeTexture(d(), n, n, Unique));
  SelectTexture(d());
  // Texture coordinates are generated from camera-space position, into set 0.
  d().SetTextureStageState(0, StageState::TexCoordIndex, tci::kCameraSpacePosition | 0);
  // Only the first two results of the texture matrix are used as u and v.
  d().SetTextureStageState(0, StageState::TextureTransformFlags, ttff::kCount2);
  // Camera translated by (0, 0, -10); the texture matrix maps camera x, y in 0..32 onto 0..1
  // and adds an offset of a quarter texel so samples land on texel centres.
  math::Matrix view = math::Translation(0, 0, 10);
  d().SetTransform(TransformType::View, view);
  d().SetTransform(TransformType::Projection,
                   math::OrthoOffCenterLH(-0.5f, kW - 0.5f, kH - 0.5f, -0.5f, 0, 100));
  math::Matrix tm;
  // Scales camera x, y by 1/32, then shifts both by 0.5/8 = 1/16.
  tm[0][0] = 1.0f / 32;
  tm[1][1] = 1.0f / 32;
  tm[3][0] = 0.5f / n;
  tm[3][1] = 0.5f / n;
  d().SetTransform(TransformType::Texture0, tm);
  struct PV {
    float x, y, z;
  };
  std::vector<PV> pts;
  // Points (1, 2), (5, 7), up to (21, 27): a spread across texels, not on any one.
  for (int i = 0; i < 6; ++i) pts.push_back({float(4 * i + 1), float(5 * i + 2), 0});
  d().SetFVF(fvf::kXYZ);
  d().DrawPrimitiveUP(PrimitiveType::PointList, uint32_t(pts.size()), pts.data(), sizeof(PV));
  Image img = d().ReadBackBuffer();
  for (const PV& p : pts) {
    // Camera-space position P = world position x view; u = P.x / 32 + 0.5 / n.
    float u = p.x / 32 + 0.5f / n, v = p.y / 32 + 0.5f / n;
    // For example, (5, 7): u = 5/32 + 1/16 = 0.219, times 8 = 1.75, giving texel 1; v = 0.281,
    // times 8 = 2.25, giving texel 2; so Unique(1, 2).
    Rgba e = Unpack(Unique(int(u * n) % n, int(v * n) % n));
    EXPECT_TRUE(Near(PixelAt(img, uint32_t(p.x), uint32_t(p.y)), e, 0, true)) << p.x << "," << p.y;
  }
}

TEST_F(DeviceTest, PointSpritesSpanTheirTextureWithTextureFactorAlpha) {
  const int n = 8;
  d().SetTexture(
      0, test::MakeTexture(d(), n, n, [](int x, int y) { return Pack(x * 32, y * 32, 200, 255); }));
  d().SetTextureStageState(0, StageState::ColorOp, uint32_t(TextureOp::SelectArg1));
  d().SetTextureStageState(0, StageState::ColorArg1, ta::kTexture);
  // Alpha is the texture's 255 times the factor's 0x80, about half.
  d().SetTextureStageState(0, StageState::AlphaOp, uint32_t(TextureOp::Modulate));
  d().SetTextureStageState(0, StageState::AlphaArg1, ta::kTexture);
  d().SetTextureStageState(0, StageState::AlphaArg2, ta::kTFactor);
  d().SetRenderState(RenderState::TextureFactor, 0x80FFFFFF);
  d().SetRenderState(RenderState::AlphaBlendEnable, 1);
  d().SetRenderState(RenderState::SrcBlend, uint32_t(Blend::SrcAlpha));
  d().SetRenderState(RenderState::DestBlend, uint32_t(Blend::InvSrcAlpha));
  d().SetRenderState(RenderState::PointSpriteEnable, 1);
  // A sprite 8 pixels across, one pixel per texel.
  d().SetRenderState(RenderState::PointSize, FloatBits(float(n)));
  // Centred on a pixel corner, the sprite covers pixels 17..24 with texel centres on pixel centres.
  test::TPC p{20.5f, 20.5f, 0, 1, 0xFFFFFFFF};
  d().SetFVF(fvf::kXYZRHW | fvf::kDiffuse);
  d().DrawPrimitiveUP(PrimitiveType::PointList, 1, &p, sizeof p);
  Image img = d().ReadBackBuffer();
  const float a = 0x80 / 255.0f;
  int wrong = 0;
  for (int y = 15; y < 27; ++y)
    for (int x = 15; x < 27; ++x) {
      // From 16.5 to 24.5 covers centres 17..24.
      bool inside = x >= 17 && x < 25 && y >= 17 && y < 25;
      Rgba e{0, 0, 0, 255};
      if (inside)
        e = {int(std::lround((x - 17) * 32 * a)), int(std::lround((y - 17) * 32 * a)),
             int(std::lround(200 * a)), 255};
      // One level of slack; pixels outside the square must stay black.
      if (!Near(PixelAt(img, uint32_t(x), uint32_t(y)), e, 1, false)) ++wrong;
    }
  EXPECT_EQ(wrong, 0);
}

TEST_F(DeviceTest, DepthBufferAndItsRemoval) {
  // Depth test on for the first pair of quads.
  d().SetRenderState(RenderState::ZEnable, 1);
  d().SetTextureStageState(0, StageState::ColorOp, uint32_t(TextureOp::SelectArg2));
  auto quad = [&](float z, Color c) {
    // Two triangles covering the whole target at one depth.
    test::TPC q[4] = {{0, kH, z, 1, c}, {0, 0, z, 1, c}, {kW, kH, z, 1, c}, {kW, 0, z, 1, c}};
    d().SetFVF(fvf::kXYZRHW | fvf::kDiffuse);
    d().DrawPrimitiveUP(PrimitiveType::TriangleStrip, 2, q, sizeof q[0]);
  };
  quad(0.2f, 0xFFFF0000);
  quad(0.6f, 0xFF00FF00);  // farther: hidden
  EXPECT_EQ(PixelAt(d().ReadBackBuffer(), 4, 4).r, 255);
  SurfacePtr depth = d().GetDepthStencilSurface();
  d().SetDepthStencilSurface(nullptr);  // as while capturing the scene: no depth test at all
  quad(0.6f, 0xFF00FF00);
  // With no depth surface the farther green quad now draws over red.
  EXPECT_EQ(PixelAt(d().ReadBackBuffer(), 4, 4).g, 255);
  d().SetDepthStencilSurface(depth);
  quad(0.9f, 0xFF0000FF);  // the saved depth is still there: hidden again
  EXPECT_EQ(PixelAt(d().ReadBackBuffer(), 4, 4).b, 0);
}

TEST_F(DeviceTest, IndexedDrawsFromLockedBuffers) {
  // Room for six vertices: two unused, then the four corners.
  VertexBufferPtr vb =
      d().CreateVertexBuffer(6 * sizeof(test::TPC), usage::kWriteOnly, 0, Pool::Managed);
  // Six 16-bit indices, 12 bytes.
  IndexBufferPtr ib = d().CreateIndexBuffer(6 * 2, usage::kWriteOnly, Pool::Managed);
  void* p = nullptr;
  // A lock starting at 4 for the full size would run past the end: refused, and the pointer is
  // left null.
  EXPECT_FALSE(vb->Lock(4, vb->Size(), &p));
  EXPECT_EQ(p, nullptr);
  // Offset and size zero lock the whole buffer, as the six writes below need.
  ASSERT_TRUE(vb->Lock(0, 0, &p));
  auto* v = static_cast<test::TPC*>(p);
  // Two unused vertices first: the draw starts at base vertex 2.
  v[0] = v[1] = {0, 0, 0, 1, 0xFFFF0000};
  v[2] = {10, 10, 0, 1, 0xFF00FF00};
  v[3] = {30, 10, 0, 1, 0xFF00FF00};
  v[4] = {10, 30, 0, 1, 0xFF00FF00};
  v[5] = {30, 30, 0, 1, 0xFF00FF00};
  vb->Unlock();
  ASSERT_TRUE(ib->Lock(0, 0, &p));
  // Indices count from the base vertex: 0 here is v[2].
  const uint16_t idx[6] = {0, 1, 2, 2, 1, 3};
  std::memcpy(p, idx, sizeof idx);
  ib->Unlock();
  d().SetTextureStageState(0, StageState::ColorOp, uint32_t(TextureOp::SelectArg2));
  d().SetFVF(fvf::kXYZRHW | fvf::kDiffuse);
  d().SetStreamSource(0, vb, 0, sizeof(test::TPC));
  d().SetIndices(ib);
  // Base vertex 2, four vertices from index 0, two triangles from index 0: the green square from
  // 10 to 30.
  EXPECT_EQ(d().DrawIndexedPrimitive(PrimitiveType::TriangleList, 2, 0, 4, 0, 2), Result::Ok);
  Image img = d().ReadBackBuffer();
  EXPECT_EQ(PixelAt(img, 20, 20).g, 255);
  // (5, 5) is not covered by the green square, and the red v[0] and v[1] are never reached, so it
  // stays black.
  EXPECT_EQ(PixelAt(img, 5, 5).g, 0);
  EXPECT_EQ(PixelAt(img, 5, 5).r, 0);
  // Reading past the index buffer is refused.
  EXPECT_EQ(d().DrawIndexedPrimitive(PrimitiveType::TriangleList, 0, 0, 4, 3, 2),
            Result::InvalidCall);
}

TEST_F(DeviceTest, ProgramsReadTheirConstantRegisters) {
  // Positions are scaled by c[1] and shifted by c[2], so the constants decide where the quad
  // lands.
  ProgramPtr vs = d().CreateVertexShader(
      "void vs_main() { oPos = vec4(a_position.xy * c[1].xy + c[2].xy, 0.5, 1.0); oT0 = a_tex0; }");
  ProgramPtr ps = d().CreatePixelShader("void ps_main() { oC0 = texture(s0, iT0.xy) * c[3]; }");
  ASSERT_NE(vs, nullptr);
  ASSERT_NE(ps, nullptr);
  // An unknown name fails to build and yields null instead of a program.
  EXPECT_EQ(d().CreatePixelShader("void ps_main() { oC0 = undefined_thing; }"), nullptr);
  // Registers c1 = (1, 1, 0, 0) and c2 = (-1, 0, 0, 0), set as two consecutive four-float
  // registers.
  const float vc[8] = {1, 1, 0, 0, -1, 0, 0, 0};  // c1 = (1,1): positions are clip space already
  d().SetVertexShaderConstantF(1, vc, 2);
  // c3 = (0.5, 1, 0.25, 1) multiplies the texel: 0xC0 gives 0x60, 0xC0 and 0x30.
  const float pc[4] = {0.5f, 1, 0.25f, 1};
  d().SetPixelShaderConstantF(3, pc, 1);
  d().SetTexture(0, test::MakeTexture(d(), 2, 2, [](int, int) { return 0xFFC0C0C0; }));
  d().SetVertexShader(vs);
  d().SetPixelShader(ps);
  d().SetVertexDeclaration(
      d().CreateVertexDeclaration({{0, 0, DeclType::Float3, DeclUsage::Position, 0},
                                   {0, 12, DeclType::Float2, DeclUsage::TexCoord, 0}}));
  // Clip-space x 0..2 shifted by c2.x = -1: the left half of the target is (0..1) -> -1..0.
  const float quad[4][5] = {{0, -1, 0, 0, 1}, {0, 1, 0, 0, 0}, {1, -1, 0, 1, 1}, {1, 1, 0, 1, 0}};
  d().DrawPrimitiveUP(PrimitiveType::TriangleStrip, 2, quad, 20);
  Image img = d().ReadBackBuffer();
  // Inside the left half: the scaled grey.
  EXPECT_TRUE(Near(PixelAt(img, 5, 20), {0x60, 0xC0, 0x30, 255}, 1, false));
  // The right half, which the quad does not reach, stays black.
  EXPECT_TRUE(Near(PixelAt(img, kW - 5, 20), {0, 0, 0, 255}, 0, false));
}

TEST_F(DeviceTest, GeneratedProgramsAreCachedByState) {
  d().SetTextureStageState(0, StageState::ColorOp, uint32_t(TextureOp::SelectArg2));
  test::DrawRect(d(), 0, 0, 8, 8, 0xFFFFFFFF);
  // Taken after a first draw, so the program for these states already exists.
  size_t after = d().LinkedProgramCount();
  test::DrawRect(d(), 8, 8, 16, 16, 0xFF00FF00);  // other values, same states
  // Only vertex colours changed, not state, so no new program.
  EXPECT_EQ(d().LinkedProgramCount(), after);
  d().SetTextureStageState(0, StageState::ColorOp, uint32_t(TextureOp::Modulate));
  test::DrawRect(d(), 8, 8, 16, 16, 0xFF00FF00);
  // A new colour op needs exactly one new program.
  EXPECT_EQ(d().LinkedProgramCount(), after + 1);
}

TEST_F(DeviceTest, LostDeviceReportsUntilResetAndResetRestoresDefaults) {
  d().SetRenderState(RenderState::AlphaBlendEnable, 1);
  // The sequence below shows the loss as seen from outside: Present and two checks report lost,
  // then the device asks for a reset.
  d().SimulateDeviceLoss(2);
  EXPECT_EQ(d().Present(), Result::DeviceLost);
  EXPECT_EQ(d().TestCooperativeLevel(), Result::DeviceLost);
  EXPECT_EQ(d().TestCooperativeLevel(), Result::DeviceLost);
  EXPECT_EQ(d().TestCooperativeLevel(), Result::DeviceNotReset);
  // Reset at the same size brings the device back.
  EXPECT_EQ(d().Reset({kW, kH}), Result::Ok);
  EXPECT_EQ(d().TestCooperativeLevel(), Result::Ok);
  EXPECT_EQ(d().Present(), Result::Ok);
  // Blending was turned on before the loss; after Reset it is back to its default 0, and lighting
  // to 1.
  EXPECT_EQ(d().GetRenderState(RenderState::AlphaBlendEnable), 0u);
  EXPECT_EQ(d().GetRenderState(RenderState::Lighting), 1u);
  EXPECT_EQ(d().GetTextureStageState(1, StageState::ColorOp), uint32_t(TextureOp::Disable));
  // The render target is again the back buffer.
  EXPECT_EQ(d().GetRenderTarget(0), d().GetBackBuffer());
  SurfaceDesc desc = d().GetBackBuffer()->GetDesc();
  EXPECT_EQ(desc.width, kW);
  EXPECT_EQ(desc.height, kH);
  EXPECT_EQ(desc.format, Format::A8R8G8B8);
}

TEST_F(DeviceTest, DrawsSendOnlyTheStateThatChanged) {
  TexturePtr red = test::MakeTexture(d(), 2, 2, [](int, int) { return 0xFFFF0000; });
  TexturePtr blue = test::MakeTexture(d(), 2, 2, [](int, int) { return 0xFF0000FF; });
  d().SetTexture(0, red);
  SelectTexture(d());
  d().SetRenderState(RenderState::SrcBlend, uint32_t(Blend::SrcAlpha));
  d().SetRenderState(RenderState::DestBlend, uint32_t(Blend::InvSrcAlpha));
  d().SetRenderState(RenderState::AlphaBlendEnable, 1);
  // Two warm-up draws so each step below measures only what it changes.
  test::DrawRect(d(), 0, 0, 8, 8, 0xFFFFFFFF);
  d().SetRenderState(RenderState::AlphaBlendEnable, 0);
  test::DrawRect(d(), 0, 0, 8, 8, 0xFFFFFFFF);
  struct Step {
    const char* what;
    std::function<void()> change;
    DeviceStats want;  // draws, program binds, uniform groups, textures, raster, layouts
  } steps[] = {
      {"the same again", [] {}, {1, 0, 0, 0, 0, 0}},
      {"states set to the values they have",
       [&] {
         d().SetTexture(0, red);
         d().SetRenderState(RenderState::AlphaBlendEnable, 0);
         d().SetTransform(TransformType::World, d().GetTransform(TransformType::World));
         d().SetFVF(fvf::kXYZRHW | fvf::kDiffuse | fvf::kTex1);
         SelectTexture(d());
       },
       {1, 0, 0, 0, 0, 0}},
      {"another texture of the same kind", [&] { d().SetTexture(0, blue); }, {1, 0, 0, 1, 0, 0}},
      {"a moved camera", [&] { d().SetTransform(TransformType::View, math::Translation(1, 0, 0)); },
       {1, 0, 2, 0, 0, 0}},  // the transforms, and the light's direction that follows the view
      {"blending back on with its factors unchanged",
       [&] { d().SetRenderState(RenderState::AlphaBlendEnable, 1); }, {1, 0, 0, 0, 1, 0}},
      {"another stage operation",
       [&] { d().SetTextureStageState(0, StageState::ColorOp, uint32_t(TextureOp::Modulate)); },
       {1, 1, 4, 0, 0, 0}},  // a program the state has not used yet gets its uniform groups
  };
  // Each step changes state, zeroes the counters, then draws once; the counts are for that one
  // draw only.
  for (const Step& step : steps) {
    step.change();
    d().ResetStats();
    test::DrawRect(d(), 0, 0, 8, 8, 0xFFFFFFFF);
    // Read right after the draw, before anything else adds to it.
    const DeviceStats& got = d().Stats();
    EXPECT_EQ(got.draws, step.want.draws) << step.what;
    EXPECT_EQ(got.programBinds, step.want.programBinds) << step.what;
    EXPECT_EQ(got.uniformUploads, step.want.uniformUploads) << step.what;
    EXPECT_EQ(got.textureBinds, step.want.textureBinds) << step.what;
    EXPECT_EQ(got.rasterChanges, step.want.rasterChanges) << step.what;
    EXPECT_EQ(got.vertexSetups, step.want.vertexSetups) << step.what;
  }
  // Stage 0 still samples the blue texture bound in the third step.
  EXPECT_EQ(PixelAt(d().ReadBackBuffer(), 4, 4).b, 255);  // the last draw still drew
}

TEST_F(DeviceTest, ScissorKeepsDrawsAndClearsInsideItsRectangle) {
  d().SetTextureStageState(0, StageState::ColorOp, uint32_t(TextureOp::SelectArg2));
  // The rectangle spans x 10..19 and y 5..14.
  d().SetScissorRect({10, 5, 20, 15});
  d().SetRenderState(RenderState::ScissorTestEnable, 1);
  // Green fills only the scissor rectangle; the red clear that follows overwrites it there.
  test::DrawRect(d(), 0, 0, kW, kH, 0xFF00FF00);
  d().Clear(clear::kTarget, 0xFFFF0000, 1, 0);
  // Turned off before reading back.
  d().SetRenderState(RenderState::ScissorTestEnable, 0);
  Image img = d().ReadBackBuffer();
  for (uint32_t y = 0; y < kH; ++y)
    for (uint32_t x = 0; x < kW; ++x) {
      const bool inside = x >= 10 && x < 20 && y >= 5 && y < 15;
      // Inside must be the red clear; outside stays black, neither the green draw nor the clear
      // reaching it.
      ASSERT_TRUE(Near(PixelAt(img, x, y), inside ? Rgba{255, 0, 0} : Rgba{0, 0, 0}, 0)) << x << "," << y;
    }
}

TEST_F(DeviceTest, StretchRectCopiesARectangleExactlyOrScaled) {
  TexturePtr source = d().CreateTexture(16, 16, 1, usage::kRenderTarget, Format::A8R8G8B8, Pool::Default);
  TexturePtr dest = d().CreateTexture(8, 8, 1, usage::kRenderTarget, Format::A8R8G8B8, Pool::Default);
  // Unique texels for a 16 x 16 level, written directly into the render target.
  std::vector<uint8_t> texels = test::MakeImage(16, 16, Unique).levels[0];
  source->WriteLevel(0, texels);
  // Both 4 x 4, so point filtering gives an exact copy shifted from (4, 6) to (1, 2).
  const Rect from{4, 6, 8, 10}, to{1, 2, 5, 6};
  ASSERT_EQ(d().StretchRect(source->GetSurfaceLevel(0), &from, dest->GetSurfaceLevel(0), &to,
                            TexFilter::Point),
            Result::Ok);
  Image copy = dest->ReadLevel(0);
  for (int y = 0; y < 4; ++y)
    for (int x = 0; x < 4; ++x)
      EXPECT_TRUE(Near(PixelAt(copy, 1 + x, 2 + y), Unpack(Unique(4 + x, 6 + y)), 0, true));
  // Outside either surface, or into a texture that is no render target: refused.
  const Rect outside{12, 12, 20, 20};
  EXPECT_EQ(d().StretchRect(source->GetSurfaceLevel(0), &outside, dest->GetSurfaceLevel(0),
                            nullptr, TexFilter::Point),
            Result::InvalidCall);
  TexturePtr plain = test::MakeTexture(d(), 8, 8, Unique);
  // The destination is a plain texture, not a render target: refused.
  EXPECT_EQ(d().StretchRect(source->GetSurfaceLevel(0), nullptr, plain->GetSurfaceLevel(0),
                            nullptr, TexFilter::Linear),
            Result::InvalidCall);
  // The whole 16 x 16 into 8 x 8, averaged.
  const std::vector<uint8_t> grey(16 * 16 * 4, 0x80);
  source->WriteLevel(0, grey);
  ASSERT_EQ(d().StretchRect(source->GetSurfaceLevel(0), nullptr, dest->GetSurfaceLevel(0), nullptr,
                            TexFilter::Linear),
            Result::Ok);
  // 0x80 = 128 in every channel, alpha included.
  EXPECT_TRUE(Near(PixelAt(dest->ReadLevel(0), 3, 3), {128, 128, 128, 128}, 0, true));
}

// A back buffer smaller than the device's presentation size is shown scaled up to fill it.
TEST_F(DeviceTest, ASmallerBackBufferIsPresentedScaledToTheFullSize) {
  // Presentation size 32 x 16.
  auto device = Device::CreateHeadless(32, 16);
  ASSERT_NE(device, nullptr);
  // Back buffer of half each side, 16 x 8, so Present scales by 2.
  ASSERT_EQ(device->Reset({16, 8}), Result::Ok);
  EXPECT_EQ(device->GetBackBuffer()->Width(), 16u);
  device->SetRenderState(RenderState::Lighting, 0);
  device->SetTextureStageState(0, StageState::ColorOp, uint32_t(TextureOp::SelectArg2));
  device->Clear(clear::kTarget, 0xFF000000, 1, 0);
  test::DrawRect(*device, 8, 0, 16, 8, 0xFFFFFFFF);  // the right half white
  test::DrawRect(*device, 0, 0, 8, 4, 0xFFFF0000);   // the top-left quarter red
  ASSERT_EQ(device->Present(), Result::Ok);
  Image shown = device->ReadPresented();
  ASSERT_EQ(shown.width, 32u);
  ASSERT_EQ(shown.height, 16u);
  // Shown (2, 2) is back-buffer (1, 1), red; and red at the top means the picture was not flipped.
  EXPECT_TRUE(Near(PixelAt(shown, 2, 2), {255, 0, 0}, 0));  // upright
  // Lower left of the back buffer: never drawn, so black.
  EXPECT_TRUE(Near(PixelAt(shown, 2, 12), {0, 0, 0}, 0));
  EXPECT_TRUE(Near(PixelAt(shown, 29, 8), {255, 255, 255}, 0));
  // Column 16 is the back buffer's seam between the black left and white right halves at row 4, so
  // filtering gives a value strictly between.
  EXPECT_GT(PixelAt(shown, 16, 8).r, 0);  // filtered where the halves meet
  EXPECT_LT(PixelAt(shown, 16, 8).r, 255);
}

// Presenting on the CPU (read back, scaled by our own code) shows what GL's own scaling shows:
// upright, the same channels, within a level (their weights are rounded alike, not the same).
TEST_F(DeviceTest, PresentedOnTheCpuTheFrameIsWhatGlShows) {
  struct Case {
    uint32_t width, height;  // the presentation size, for a 20 x 12 back buffer
  } cases[] = {{40, 24}, {30, 18}, {13, 9}};
  for (const Case& k : cases) {
    SCOPED_TRACE(testing::Message() << k.width << "x" << k.height);
    auto device = Device::CreateHeadless(k.width, k.height);
    ASSERT_NE(device, nullptr);
    ASSERT_EQ(device->Reset({20, 12}), Result::Ok);
    const TexturePtr noise = test::MakeTexture(*device, 20, 12, [](int x, int y) {
      // A hash per texel, so neighbours differ and any shift or swap of channels shows.
      const uint32_t h = uint32_t(x * 73856093 ^ y * 19349663) * 2654435761u;
      return test::Pack(int(h >> 24), int(h >> 16 & 255), int(h >> 8 & 255), 255);
    });
    device->SetRenderState(RenderState::Lighting, 0);
    device->SetTexture(0, noise);
    device->SetTextureStageState(0, StageState::ColorOp, uint32_t(TextureOp::SelectArg1));
    device->SetTextureStageState(0, StageState::ColorArg1, ta::kTexture);
    // One texel per pixel, so the back buffer holds the noise exactly.
    test::DrawRect(*device, -0.5f, -0.5f, 19.5f, 11.5f, 0xFFFFFFFF);
    Image shown[2];
    // Presented twice from the same frame: false scales with GL, true on the CPU; each goes in the
    // slot its flag indexes.
    for (const bool cpu : {false, true}) {
      device->PresentOnCpu(cpu);
      ASSERT_EQ(device->Present(), Result::Ok);
      shown[cpu] = device->ReadPresented();
      ASSERT_EQ(shown[cpu].width, k.width);
      ASSERT_EQ(shown[cpu].height, k.height);
    }
    int worst = 0;
    // Every byte of the two frames, channels included.
    for (size_t i = 0; i < shown[0].levels[0].size(); ++i)
      worst = std::max(worst, std::abs(int(shown[0].levels[0][i]) - int(shown[1].levels[0][i])));
    EXPECT_LE(worst, 1);
  }
}

// Devices each keep their own context; a device's calls must land in its own even when another
// device was used in between, or was destroyed and a new one took its place.
TEST(DeviceContexts, InterleavedDevicesDrawIntoTheirOwnTargets) {
  auto a = Device::CreateHeadless(8, 8);
  auto b = Device::CreateHeadless(8, 8);
  // Skipped, not failed, where no GL context can be made.
  if (!a || !b) GTEST_SKIP() << "no headless GL context";
  a->Clear(clear::kTarget, 0xFFFF0000, 1, 0);
  b->Clear(clear::kTarget, 0xFF00FF00, 1, 0);
  // Each clear landed in its own device's target.
  EXPECT_TRUE(Near(PixelAt(a->ReadBackBuffer(), 3, 3), {255, 0, 0, 255}, 0));
  EXPECT_TRUE(Near(PixelAt(b->ReadBackBuffer(), 3, 3), {0, 255, 0, 255}, 0));
  // Destroying `a` lets `c` take its place.
  a.reset();
  auto c = Device::CreateHeadless(8, 8);
  ASSERT_TRUE(c);
  // `b` is used after `c` was made, so it must switch back to its own context and not draw into
  // `c`'s.
  b->Clear(clear::kTarget, 0xFF0000FF, 1, 0);
  c->Clear(clear::kTarget, 0xFFFFFFFF, 1, 0);
  EXPECT_TRUE(Near(PixelAt(b->ReadBackBuffer(), 3, 3), {0, 0, 255, 255}, 0));
  EXPECT_TRUE(Near(PixelAt(c->ReadBackBuffer(), 3, 3), {255, 255, 255, 255}, 0));
}
